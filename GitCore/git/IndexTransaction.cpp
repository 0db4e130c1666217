#include "GitCore/git/IndexTransaction.h"

#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"
#include "platform/FileDescriptor.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QFile>

#include <git2/sys/repository.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

const platform::Logger& logger() {
  static const platform::Logger log(QStringLiteral("com.quendar.GitCore"), QStringLiteral("index"));
  return log;
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

LibGitError systemError(const char* what, const QString& path, int error) {
  return LibGitError(std::nullopt,
                     QStringLiteral("%1 %2: %3")
                         .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(strerror(error))));
}

// An index of no entries, as git writes one: header, then its checksum.
QByteArray emptyIndex() {
  QByteArray bytes("DIRC\0\0\0\2\0\0\0\0", 12);
  bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
  return bytes;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) throw systemError("cannot write", path, step < 0 ? errno : EIO);
    written += step;
  }
}

// The index as it is on disk now, into the lock file, with the index file's
// modification time: libgit2 judges which entries are racily clean against
// the time of the file it read, and a copy made now would hide them.
void copyIndexInto(int lockFd, const QString& indexPath, const QString& lockPath) {
  const int fd = ::open(encoded(indexPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) throw systemError("cannot open", indexPath, errno);
    writeAll(lockFd, emptyIndex(), lockPath);
    return;
  }
  const platform::FileDescriptor closer(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw systemError("cannot read", indexPath, errno);
  if (!S_ISREG(status.st_mode)) throw systemError("cannot read", indexPath, EINVAL);
  QByteArray bytes;
  bytes.resize(qsizetype(status.st_size));
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t step = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) throw systemError("cannot read", indexPath, errno);
    if (step == 0) break;
    got += step;
  }
  bytes.truncate(got);
  writeAll(lockFd, bytes, lockPath);
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  if (::futimens(lockFd, times) != 0) throw systemError("cannot set the time of", lockPath, errno);
}

// Puts the repository's own index object back, re-read from what is on
// disk now, whatever the transaction did.
class RepositoryIndexSwap {
 public:
  RepositoryIndexSwap(git_repository* repository, git_index* replacement) : m_repository(repository) {
    LibGitError::check(git_repository_index(out(m_original), repository));
    LibGitError::check(git_repository_set_index(repository, replacement));
    LibGitError::check(git_index_set_caps(replacement, GIT_INDEX_CAPABILITY_FROM_OWNER));
  }
  ~RepositoryIndexSwap() {
    if (git_repository_set_index(m_repository, m_original.get()) != 0 ||
        git_index_read(m_original.get(), 1) != 0)
      logger().error("the repository's index could not be re-read after a change");
  }
  RepositoryIndexSwap(const RepositoryIndexSwap&) = delete;
  RepositoryIndexSwap& operator=(const RepositoryIndexSwap&) = delete;

 private:
  git_repository* m_repository;
  LibGitHandle<git_index> m_original;
};

// git and our own refresh hold the lock for milliseconds at a time: a
// change that comes at such a moment waits that long rather than fail.
constexpr auto kLockWait = std::chrono::milliseconds(100);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

// The lock file, created exclusively; -1 with errno set when it cannot be.
int takeLock(const QByteArray& lockName) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    const int fd = ::open(lockName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || std::chrono::steady_clock::now() >= deadline) return fd;
    std::this_thread::sleep_for(kLockRetry);
  }
}

}  // namespace

IndexLockedError::IndexLockedError(const QString& lockPath)
    : std::runtime_error("the index is locked: " + lockPath.toStdString()), m_lockPath(lockPath) {}

void IndexTransaction::unlockedRun(const Repository& repository,
                                   const std::function<bool(const Index& index)>& change) {
  const std::optional<QString> indexPath = repository.indexPath();
  if (!indexPath) throw LibGitError(std::nullopt, QStringLiteral("the repository has no index"));
  const QString lockPath = *indexPath + QStringLiteral(".lock");
  const QByteArray lockName = encoded(lockPath);
  const int lockFd = takeLock(lockName);
  if (lockFd < 0) {
    if (errno == EEXIST) throw IndexLockedError(lockPath);
    throw systemError("cannot create", lockPath, errno);
  }
  bool committed = false;
  struct Release {
    const QByteArray& name;
    const bool& committed;
    ~Release() {
      if (!committed) ::unlink(name.constData());
    }
  } release{lockName, committed};
  try {
    copyIndexInto(lockFd, *indexPath, lockPath);
  } catch (...) {
    ::close(lockFd);
    throw;
  }
  if (::close(lockFd) != 0) throw systemError("cannot write", lockPath, errno);

  // The transaction's index lives in the lock file itself: libgit2 writes it
  // to a file beside it and renames that over the lock, so the lock never
  // stops existing until it becomes the index.
  LibGitHandle<git_index> handle;
  LibGitError::check(git_index_open(out(handle), lockName.constData()));
  git_index* raw = handle.get();
  const Index index(std::move(handle), repository.repository());
  const RepositoryIndexSwap swap(repository.handle(), raw);
  if (!change(index)) return;
  LibGitError::check(git_index_write(raw));
  if (::rename(lockName.constData(), encoded(*indexPath).constData()) != 0)
    throw systemError("cannot rename", lockPath, errno);
  committed = true;
}

}  // namespace vantry
