// Universal links: any text the application is handed as a URL goes through
// the recognisers, the parsers and the request lookups; the input split at
// line ends also feeds the builders, whose links are parsed back.
#include "handoff/MergeToolCallbackData.h"
#include "handoff/UniversalLink.h"

#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

void readLink(const QUrl& url) {
  vantry::isUniversalLink(url);
  vantry::isMergeLink(url);
  vantry::isDiffLink(url);
  vantry::isHistoryLink(url);
  vantry::universalLinkPath(url);
  vantry::urlQueryItems(url);
  vantry::mergeLinkComponents(url);
  vantry::historyLinkComponents(url);
  vantry::diffLinkComponents(url);
  vantry::MergeToolCallbackData::fromUrl(url);
  vantry::repositoryURLForRequest(url);
  vantry::documentRepositoryURL(url);
}

// The text as the link comes back from the wire: encoded, then parsed.
void readBuilt(const std::optional<QUrl>& url) {
  if (!url) return;
  readLink(QUrl(url->toString(QUrl::FullyEncoded), QUrl::StrictMode));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  readLink(QUrl(text, QUrl::StrictMode));
  readLink(QUrl(text, QUrl::TolerantMode));

  // Fields: path, repository, revspecA, revspecB, then the diff paths.
  const QStringList fields = text.split(QLatin1Char('\n'));
  const QString path = fields.value(0);
  const QString repository = fields.value(1);
  const std::optional<QString> revspecA = fields.size() > 2 ? std::optional(fields[2]) : std::nullopt;
  const std::optional<QString> revspecB = fields.size() > 3 ? std::optional(fields[3]) : std::nullopt;
  readBuilt(vantry::mergeLink(path, repository));
  readBuilt(vantry::historyLink(path, QUrl(repository, QUrl::TolerantMode)));
  readBuilt(vantry::universalLinkForMetadata(QStringLiteral("merge"), repository, path));
  readBuilt(vantry::diffLink(path, revspecA, revspecB, fields.mid(4)));
  return 0;
}
