/*
 * Puts bytes or a symbolic link at a path by building it under a hidden temporary name and then
 * renaming that over the destination, so a reader finds the old content or the new, not a
 * half-written file. A failed step throws PackageWriteError naming the destination, and a
 * temporary already made is unlinked first.
 */
#include "app/comparison/PackageFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vantry::app {

namespace {

[[noreturn]] void fail(const QString& path, const char* what, int error) {
  throw PackageWriteError(QStringLiteral("%1 %2: %3")
                              .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)))
                              .toStdString());
}

void writeBytes(const QByteArray& temporary, const QByteArray& bytes, const QString& path) {
  // O_EXCL refuses a name that already exists, so nothing else's file is overwritten. The mode
  // 0666 is narrowed by the process's umask.
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fail(path, "cannot write", errno);
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t done = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // Taken before close() and unlink(), which may change errno. A write of zero bytes sets no
      // errno, so EIO stands in.
      const int error = done < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.constData());
      fail(path, "cannot write", error);
    }
    written += done;
  }
  // Flushed before the rename, so that the name never points at a file
  // whose bytes are still on their way.
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced != 0 || closed != 0) {
    ::unlink(temporary.constData());
    fail(path, "cannot write", synced != 0 ? synced : closed);
  }
}

}  // namespace

void writePackageFile(const QString& path, const PackageFileContent& content) {
  const QFileInfo info(path);
  // The temporary sits in the destination's own folder because rename() cannot cross file systems.
  const QByteArray temporary = QFile::encodeName(info.absoluteDir().filePath(
      QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
      QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp")));
  if (const auto* bytes = std::get_if<QByteArray>(&content)) {
    writeBytes(temporary, *bytes, path);
  } else if (::symlink(QFile::encodeName(std::get<PackageLink>(content).destination).constData(),
                       temporary.constData()) != 0) {
    fail(path, "cannot link", errno);
  }
  // rename() replaces a file or a link in one step; it refuses a folder.
  if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    fail(path, "cannot replace", error);
  }
}

}  // namespace vantry::app
