/*
 * Serialises a path together with the device and inode of the file there, and later compares that
 * pair with what stat finds at the same path. Writer and reader must agree on field order, integer
 * widths and stream version, since the bytes carry no field names.
 */
#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <sys/stat.h>

namespace platform {

namespace {

constexpr quint32 kMagic = 0x56424d4b;  // "VBMK"
constexpr quint8 kVersion = 1;

struct Identity {
  quint64 device = 0;
  quint64 inode = 0;
};

// stat follows symbolic links, so a link is identified by its target and a dangling one counts as
// nothing there.
std::optional<Identity> identity(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return Identity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

std::optional<QByteArray> Bookmark::create(const QString& path, unsigned, QString* error) {
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const std::optional<Identity> id = identity(absolute);
  if (!id) {
    setError(error, QStringLiteral("Nothing exists at %1").arg(absolute));
    return std::nullopt;
  }
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  // Pins the encoding, as resolve() does, so that another Qt release reads the same bytes.
  out.setVersion(QDataStream::Qt_6_4);
  out << kMagic << kVersion << absolute << id->device << id->inode;
  return data;
}

std::optional<Bookmark::Resolved> Bookmark::resolve(const QByteArray& data, unsigned, QString* error) {
  QDataStream in(data);
  in.setVersion(QDataStream::Qt_6_4);
  quint32 magic = 0;
  quint8 version = 0;
  QString path;
  Identity stored;
  in >> magic >> version;
  if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion) {
    setError(error, QStringLiteral("Not bookmark data"));
    return std::nullopt;
  }
  in >> path >> stored.device >> stored.inode;
  // Bytes left over are refused like missing ones, and so is a relative path, whose meaning would
  // change with the working directory.
  if (in.status() != QDataStream::Ok || !in.atEnd() || !QDir::isAbsolutePath(path)) {
    setError(error, QStringLiteral("Not bookmark data"));
    return std::nullopt;
  }
  const std::optional<Identity> now = identity(path);
  if (!now) {
    setError(error, QStringLiteral("Nothing exists at %1").arg(path));
    return std::nullopt;
  }
  // Another file renamed over the path brings its own inode: stored 100, now 245 gives stale, and
  // the path is still returned.
  return Resolved{path, now->device != stored.device || now->inode != stored.inode};
}

bool Bookmark::startAccessing(const QString& path) { return identity(path).has_value(); }

void Bookmark::stopAccessing(const QString&) {}

}  // namespace platform
