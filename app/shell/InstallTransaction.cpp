#include "app/shell/InstallTransaction.h"

#include "app/shell/CommandLineToolInstallation.h"
#include "platform/FileWriter.h"
#include "platform/ui/Localized.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry::app {

using platform::ui::L;

namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray readLink(const QByteArray& name, off_t size) {
  QByteArray target(qMax<qsizetype>(qsizetype(size) + 1, 256), Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (n < 0) return {};
    // A target that fills the buffer may have been cut short.
    if (n < target.size()) return target.left(n);
    target.resize(target.size() * 2);
  }
}

// Reads the regular file at `name` into `found`; a file swapped for
// something else since it was looked at is reported as that.
void readFile(const QByteArray& name, FoundEntry& found) {
  // Non-blocking, so that a pipe put in its place cannot stall the read.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    found.readError = errno;
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    found.kind = FoundEntry::Kind::other;
    ::close(fd);
    return;
  }
  found.mode = info.st_mode & 0777;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      found.readError = errno;
      found.bytes.clear();
      break;
    }
    if (n == 0) break;
    found.bytes.append(buffer, n);
  }
  ::close(fd);
}

QString linkError(const QString& path, const QString& reason) {
  return L("command-line-tool.error.link", "The link %1 could not be made: %2").arg(path, reason);
}

// Made under a fresh name and renamed over the old entry, so that the name
// never points nowhere and a failure leaves the old entry as it was.
void putLink(const QString& path, const QByteArray& target) {
  const QFileInfo info(path);
  const QByteArray temporary =
      QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') +
                        QUuid::createUuid().toString(QUuid::WithoutBraces));
  if (::symlink(target.constData(), temporary.constData()) != 0)
    throw CommandLineToolError(linkError(path, errorText(errno)));
  if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    throw CommandLineToolError(linkError(path, errorText(error)));
  }
}

void putFile(const QString& path, const QByteArray& bytes) {
  try {
    platform::FileWriter::write(path, bytes);
  } catch (const platform::FileWriteError& error) {
    throw CommandLineToolError(error.message());
  }
}

// A file put back where a link stood starts with the default bits; the
// old file's are given back.
void putMode(const QString& path, mode_t mode) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw CommandLineToolError(errorText(errno));
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0 || ((info.st_mode & 0777) != mode && ::fchmod(fd, mode) != 0)) error = errno;
  ::close(fd);
  if (error != 0) throw CommandLineToolError(errorText(error));
}

}  // namespace

FoundEntry FoundEntry::at(const QString& path) {
  FoundEntry found;
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      found.kind = Kind::other;
      found.readError = errno;
    }
    return found;
  }
  if (S_ISLNK(info.st_mode)) {
    found.kind = Kind::link;
    found.linkTarget = readLink(name, info.st_size);
    // A link whose target cannot be read cannot be made again.
    if (found.linkTarget.isEmpty()) found.kind = Kind::other;
  } else if (S_ISDIR(info.st_mode)) {
    found.kind = Kind::folder;
  } else if (S_ISREG(info.st_mode)) {
    found.kind = Kind::file;
    readFile(name, found);
  } else {
    found.kind = Kind::other;
  }
  return found;
}

void InstallTransaction::makeFolders(const QString& folder) {
  QStringList missing;
  QString existing = folder;
  struct stat info {};
  while (::lstat(QFile::encodeName(existing).constData(), &info) != 0 &&
         QFileInfo(existing).path() != existing) {
    missing.prepend(existing);
    existing = QFileInfo(existing).path();
  }
  for (const QString& made : missing) {
    if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0) {
      throw CommandLineToolError(
          L("command-line-tool.error.create-folder", "The folder %1 could not be made.").arg(made));
    }
    m_madeFolders.append(made);
  }
}

void InstallTransaction::writeFile(const QString& path, const QByteArray& bytes, FoundEntry previous) {
  Q_ASSERT(previous.kind == FoundEntry::Kind::absent || previous.canBePutBack());
  makeFolders(QFileInfo(path).path());
  putFile(path, bytes);
  m_done.push_back({path, std::move(previous)});
}

void InstallTransaction::makeLink(const QString& path, const QByteArray& target, FoundEntry previous) {
  Q_ASSERT(previous.kind == FoundEntry::Kind::absent || previous.canBePutBack());
  makeFolders(QFileInfo(path).path());
  putLink(path, target);
  m_done.push_back({path, std::move(previous)});
}

QStringList InstallTransaction::rollBack() {
  QStringList lost;
  for (auto done = m_done.rbegin(); done != m_done.rend(); ++done) {
    try {
      switch (done->previous.kind) {
        case FoundEntry::Kind::absent:
          if (::unlink(QFile::encodeName(done->path).constData()) != 0 && errno != ENOENT)
            throw CommandLineToolError(errorText(errno));
          break;
        case FoundEntry::Kind::link:
          putLink(done->path, done->previous.linkTarget);
          break;
        case FoundEntry::Kind::file:
          putFile(done->path, done->previous.bytes);
          putMode(done->path, done->previous.mode);
          break;
        case FoundEntry::Kind::folder:
        case FoundEntry::Kind::other:
          break;
      }
    } catch (const CommandLineToolError& error) {
      lost.append(L("command-line-tool.error.put-back", "%1 could not be put back as it was: %2")
                      .arg(done->path, error.description()));
    }
  }
  m_done.clear();
  // A folder something else has been put into meanwhile is not empty and
  // stays, as it should.
  for (auto made = m_madeFolders.crbegin(); made != m_madeFolders.crend(); ++made)
    ::rmdir(QFile::encodeName(*made).constData());
  m_madeFolders.clear();
  return lost;
}

}  // namespace vantry::app
