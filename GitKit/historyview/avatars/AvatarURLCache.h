#pragma once

#include "platform/SharedInstance.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

namespace vantry {

// The fetched avatar bytes on disk, one file per "avatar:" URL named by the
// SHA-256 digest of the URL, so an address never becomes part of a path.
// Files are written whole to a temporary name and renamed. Safe on any
// thread, but it works on the disk: never call it on the main thread.
class AvatarURLCache {
 public:
  // Bytes. An entry is a fetched body, which the network transport never
  // takes beyond 1 MiB, so no real picture comes near this; anything larger
  // (a device, a file swapped in) is refused without being read.
  static constexpr qint64 kMaximumEntrySize = qint64(4) * 1024 * 1024;

  explicit AvatarURLCache(QString folder) : m_folder(std::move(folder)) {}

  // The cache installed now (a test's, for its scope), else "avatars" in
  // the user's cache folder.
  static AvatarURLCache& shared();
  using Installation = platform::SharedInstance<AvatarURLCache>;

  const QString& folder() const { return m_folder; }
  QString entryPath(const QUrl& url) const;

  // None when nothing is stored or the entry is unusable: only a regular
  // file within kMaximumEntrySize is read, never through a link. An
  // unusable entry is removed (a link as a link; a folder is set aside
  // under a hidden name) with one log line; one that cannot be removed is
  // not looked at again by this cache.
  std::optional<QByteArray> cachedData(const QUrl& url) const;
  // Leaves the cache as it was when the file cannot be written. A folder
  // that refuses its files (read-only, full, not a folder) is logged once
  // and not written again by this cache.
  void store(const QUrl& url, const QByteArray& data) const;

 private:
  void setAside(const QString& path, const QString& reason) const;
  void stopWriting(const QString& reason) const;

  QString m_folder;
  mutable std::mutex m_mutex;  // leaf: guards the two fields below
  mutable QSet<QString> m_refused;
  mutable bool m_refusesWrites = false;
};

}  // namespace vantry
