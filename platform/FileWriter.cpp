#include "platform/FileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local const FileWriter::SystemCalls* t_calls = nullptr;

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The new file beside the target: hidden, unique so that two saves of one
// file never share it, and named after the target as far as a name's 255
// bytes allow.
QByteArray temporaryPathFor(const QString& path) {
  const QFileInfo info(path);
  const QByteArray suffix = '-' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  const QByteArray name = QFile::encodeName(info.fileName()).left(255 - 1 - suffix.size());
  return QFile::encodeName(info.path()) + "/." + name + suffix;
}

// The permission bits of a regular file at `path`; none for a link, a
// missing file or anything else, whose replacement starts afresh.
std::optional<mode_t> replacedMode(const QByteArray& path) {
  struct stat status {};
  if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return status.st_mode & 0777;
}

// Best effort: once the rename is done the new file is in place, so a
// folder that cannot be synced is no reason to report a failed save.
void syncFolderOf(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileWriteError::FileWriteError(QString path, QString reason, int error)
    : std::runtime_error(QStringLiteral("Could not write %1: %2").arg(path, reason).toStdString()),
      m_path(std::move(path)),
      m_reason(std::move(reason)),
      m_error(error) {}

QString FileWriteError::message() const {
  return QStringLiteral("Could not write %1: %2").arg(m_path, m_reason);
}

FileWriter::SystemCalls FileWriter::SystemCalls::system() {
  return SystemCalls{
      [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](int fd, struct stat* status) { return ::fstat(fd, status); },
      [](const char* from, const char* to) { return ::rename(from, to); },
  };
}

FileWriter::ScopedSystemCalls::ScopedSystemCalls(SystemCalls calls)
    : m_calls(std::move(calls)), m_previous(t_calls) {
  const SystemCalls real = SystemCalls::system();
  if (!m_calls.write) m_calls.write = real.write;
  if (!m_calls.fsync) m_calls.fsync = real.fsync;
  if (!m_calls.close) m_calls.close = real.close;
  if (!m_calls.fstat) m_calls.fstat = real.fstat;
  if (!m_calls.rename) m_calls.rename = real.rename;
  t_calls = &m_calls;
}

FileWriter::ScopedSystemCalls::~ScopedSystemCalls() { t_calls = m_previous; }

void FileWriter::write(const QString& path, const QByteArray& bytes) {
  // Never destroyed: a store saved by a static's destructor at exit still
  // finds the calls.
  static const SystemCalls* const real = new SystemCalls(SystemCalls::system());
  const SystemCalls& calls = t_calls ? *t_calls : *real;
  const QByteArray temporaryName = temporaryPathFor(path);
  const QByteArray targetName = QFile::encodeName(path);
  const std::optional<mode_t> mode = replacedMode(targetName);
  // A file its owner made read-only for us is not swapped for a writable one.
  if (mode && ::access(targetName.constData(), W_OK) != 0)
    throw FileWriteError(path, systemReason(errno), errno);

  const int fd =
      ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw FileWriteError(path, systemReason(errno), errno);
  int open = fd;
  auto fail = [&](QString reason, int error) {
    if (open >= 0) calls.close(open);
    ::unlink(temporaryName.constData());
    return FileWriteError(path, std::move(reason), error);
  };

  // Best effort, as a file system without modes keeps none.
  if (mode) ::fchmod(fd, *mode);
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = calls.write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail(systemReason(errno), errno);
    // A regular file that takes nothing would take nothing again.
    if (n == 0) throw fail(systemReason(EIO), EIO);
    written += n;
  }
  if (calls.fsync(fd) != 0) throw fail(systemReason(errno), errno);
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) throw fail(systemReason(errno), errno);
  if (status.st_size != bytes.size()) {
    throw fail(
        QStringLiteral("the file holds %1 of the %2 bytes written").arg(status.st_size).arg(bytes.size()),
        EIO);
  }
  open = -1;
  // The descriptor is gone whatever close answers; an error there can be a
  // write that never reached the disk.
  if (calls.close(fd) != 0) throw fail(systemReason(errno), errno);
  if (calls.rename(temporaryName.constData(), targetName.constData()) != 0)
    throw fail(systemReason(errno), errno);
  syncFolderOf(path);
}

}  // namespace platform
