#include "platform/FileUrl.h"

namespace platform {

QUrl fileUrl(const QString& path) {
  if (path.isEmpty()) return QUrl();
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  // An empty authority that is present ("file://" + path): a path that
  // starts with "//" is then still a path, and the URL stays valid.
  if (path.startsWith(QLatin1Char('/'))) url.setAuthority(QStringLiteral(""));
  url.setPath(path, QUrl::DecodedMode);
  return url;
}

}  // namespace platform
