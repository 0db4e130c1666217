/*
 * A byte payload is handed to platform::FileWriter, while a link is made here with symlink() and
 * rename(); both routes report a failed write as PackageWriteError.
 */
#include "app/shelf/PackageFileWriter.h"

#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vantry::app {

namespace {

[[noreturn]] void fail(const QString& path, const char* what, int error) {
  throw PackageWriteError(QStringLiteral("%1 %2: %3")
                              .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)))
                              .toStdString());
}

}  // namespace

void writePackageFile(const QString& path, const PackageFileContent& content) {
  if (const auto* bytes = std::get_if<QByteArray>(&content)) {
    try {
      platform::FileWriter::write(path, *bytes);
    } catch (const platform::FileWriteError& error) {
      throw PackageWriteError(error.message().toStdString());
    }
    return;
  }
  const QFileInfo info(path);
  // symlink() does not overwrite, so each call uses a fresh UUID, and rename() needs both names on
  // one file system. For entry_0 the name starts with .entry_0, which ShelfData::read() does not
  // take for an entry.
  const QByteArray temporary = QFile::encodeName(info.absoluteDir().filePath(
      QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
      QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp")));
  if (::symlink(QFile::encodeName(std::get<PackageLink>(content).destination).constData(),
                temporary.constData()) != 0) {
    fail(path, "cannot link", errno);
  }
  // rename() replaces a file or a link in one step; it refuses a folder.
  if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    // unlink() may change errno, so the reason rename() failed is kept before the cleanup.
    const int error = errno;
    ::unlink(temporary.constData());
    fail(path, "cannot replace", error);
  }
}

}  // namespace vantry::app
