/*
 * Keeps avatar bytes as files whose path is worked out from the URL on each call, so store() and
 * cachedData() meet at the same file with no index between them. Nothing here expires or deletes a
 * stored file.
 */
#include "GitKit/historyview/AvatarURLCache.h"

#include "platform/FileWriter.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vantry {

AvatarURLCache& AvatarURLCache::shared() {
  // Allocated once and never deleted, so it stays usable while static objects are destroyed at
  // exit.
  static AvatarURLCache* cache = new AvatarURLCache(
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/avatars"));
  return *cache;
}

QString AvatarURLCache::filePath(const QUrl& url) const {
  const QByteArray digest =
      QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex();
  return m_folder + QLatin1Char('/') + QString::fromLatin1(digest);
}

std::optional<QByteArray> AvatarURLCache::cachedData(const QUrl& url) const {
  QFile file(filePath(url));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.readAll();
  // An empty file counts as a miss, so callers never receive empty bytes.
  if (data.isEmpty()) return std::nullopt;
  return data;
}

void AvatarURLCache::store(const QUrl& url, const QByteArray& data) const {
  if (!QDir().mkpath(m_folder)) return;
  try {
    platform::FileWriter::write(filePath(url), data);
  } catch (const platform::FileWriteError& error) {
    static const platform::Logger logger(QStringLiteral("com.quendar.GitKit"), QStringLiteral("avatars"));
    logger.error("Could not keep an avatar: %{public}@", {error.reason()});
  }
}

}  // namespace vantry
