#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// The fetched avatar bytes on disk, one file per "avatar:" URL named by the
// SHA-256 digest of the URL, so an address never becomes part of a path.
// Files are written whole to a temporary name and renamed. Safe on any
// thread.
class AvatarURLCache {
 public:
  explicit AvatarURLCache(QString folder) : m_folder(std::move(folder)) {}

  // "avatars" in the user's cache folder.
  static AvatarURLCache& shared();

  const QString& folder() const { return m_folder; }

  // None when nothing is stored or the file cannot be read.
  std::optional<QByteArray> cachedData(const QUrl& url) const;
  // Leaves the cache as it was when the file cannot be written.
  void store(const QUrl& url, const QByteArray& data) const;

 private:
  QString filePath(const QUrl& url) const;

  QString m_folder;
};

}  // namespace vantry
