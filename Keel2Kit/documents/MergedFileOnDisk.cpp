#include "Keel2Kit/documents/MergedFileOnDisk.h"

#include "platform/FileWriter.h"
#include "platform/RegularFileReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The text of the link at `path`; none when it is no link or its text does
// not fit a path.
std::optional<QByteArray> linkText(const QByteArray& path) {
  QByteArray text(PATH_MAX, Qt::Uninitialized);
  const ssize_t length = ::readlink(path.constData(), text.data(), std::size_t(text.size()));
  if (length < 0 || length >= text.size()) return std::nullopt;
  text.truncate(length);
  return text;
}

std::optional<QByteArray> regularFileBytes(const QString& path) {
  platform::RegularFileReader::Result read = platform::RegularFileReader::read(
      path, platform::RegularFileReader::kMaximumSize, platform::RegularFileReader::Links::refused);
  if (auto* bytes = std::get_if<QByteArray>(&read)) return std::move(*bytes);
  return std::nullopt;
}

// A hidden name beside `path`, unique to this write.
QByteArray temporaryPathFor(const QString& path) {
  const QFileInfo info(path);
  const QByteArray suffix = '-' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  const QByteArray name = QFile::encodeName(info.fileName()).left(255 - 1 - suffix.size());
  return QFile::encodeName(info.path()) + "/." + name + suffix;
}

void writeLink(const QString& path, const QByteArray& text) {
  // symlink() would take the text up to a NUL byte: another path.
  if (text.isEmpty()) throw platform::FileWriteError(path, QStringLiteral("a link cannot lead nowhere"), 0);
  if (text.contains('\0'))
    throw platform::FileWriteError(path, QStringLiteral("a link's path cannot hold a NUL byte"), 0);
  const QByteArray temporary = temporaryPathFor(path);
  if (::symlink(text.constData(), temporary.constData()) != 0) {
    const int error = errno;
    throw platform::FileWriteError(path, systemReason(error), error);
  }
  // rename() replaces a file or a link in one step, and refuses a folder.
  if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    throw platform::FileWriteError(path, systemReason(error), error);
  }
  // Best effort: the link is in place once renamed.
  const int folder =
      ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace

MergedFileOnDisk::Kind MergedFileOnDisk::kindAt(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;
  if (S_ISLNK(status.st_mode)) return Kind::link;
  return S_ISREG(status.st_mode) ? Kind::regularFile : Kind::other;
}

MergedFileOnDisk MergedFileOnDisk::at(const QString& path) {
  switch (const Kind kind = kindAt(path)) {
    case Kind::link:
      return {kind, linkText(QFile::encodeName(path))};
    case Kind::regularFile: {
      const std::optional<QByteArray> bytes = regularFileBytes(path);
      return {kind, bytes ? std::optional(digest(*bytes)) : std::nullopt};
    }
    case Kind::missing:
    case Kind::other:
      return {kind, std::nullopt};
  }
  return {};
}

bool MergedFileOnDisk::differsFrom(const MergedFileOnDisk& remembered) const {
  return m_fingerprint && *this != remembered;
}

std::optional<QByteArray> MergedFileOnDisk::contents(const QString& path) {
  switch (kindAt(path)) {
    case Kind::link:
      return linkText(QFile::encodeName(path));
    case Kind::regularFile:
      return regularFileBytes(path);
    case Kind::missing:
    case Kind::other:
      break;
  }
  return std::nullopt;
}

MergedFileOnDisk MergedFileOnDisk::write(const QString& path, bool asLink, const QByteArray& bytes) {
  if (asLink) {
    writeLink(path, bytes);
    return {Kind::link, bytes};
  }
  // The writer replaces a link standing at the path, never following it.
  platform::FileWriter::write(path, bytes);
  return {Kind::regularFile, digest(bytes)};
}

}  // namespace vantry
