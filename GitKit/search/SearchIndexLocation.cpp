#include "GitKit/search/SearchIndexLocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace vantry {

namespace {

const QString kBundleIdentifier = QStringLiteral("com.quendar.vantry");
const QString kCommitIndexFolder = QStringLiteral("commit-index");

}  // namespace

QString hexEncodedString(QByteArrayView bytes, HexEncodingOptions options) {
  const char* digits = options == HexEncodingOptions::upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  QString text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text.append(QLatin1Char(digits[value >> 4]));
    text.append(QLatin1Char(digits[value & 0x0f]));
  }
  return text;
}

std::optional<QString> searchIndexRootDirectory() {
  // GenericCacheLocation is $XDG_CACHE_HOME or ~/.cache; the bundle folder
  // below it is ours.
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (caches.isEmpty() || !QDir::isAbsolutePath(caches)) return std::nullopt;
  const QString root =
      QDir::cleanPath(caches + QLatin1Char('/') + kBundleIdentifier + QLatin1Char('/') + kCommitIndexFolder);
  // A caches folder that cannot hold ours is no caches folder.
  if (!QDir().mkpath(root)) return std::nullopt;
  return root;
}

std::optional<QString> indexFolder(const QUrl& repositoryURL) {
  if (repositoryURL.isEmpty()) return std::nullopt;
  const std::optional<QString> root = searchIndexRootDirectory();
  if (!root) return std::nullopt;
  const QByteArray digest =
      QCryptographicHash::hash(repositoryURL.path(QUrl::FullyDecoded).toUtf8(), QCryptographicHash::Sha1);
  return *root + QLatin1Char('/') + hexEncodedString(digest);
}

}  // namespace vantry
