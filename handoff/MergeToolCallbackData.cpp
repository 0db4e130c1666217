/*
 * Reads from a merge link where the user should be sent back to: a callback URL, a bundle
 * identifier or both.
 */
#include "handoff/MergeToolCallbackData.h"

#include "handoff/UniversalLink.h"

namespace vantry {

std::optional<MergeToolCallbackData> MergeToolCallbackData::fromUrl(const QUrl& url) {
  const auto items = urlQueryItems(url);
  if (!items) return std::nullopt;
  const UrlQueryItem* callback = nullptr;
  const UrlQueryItem* bundle = nullptr;
  // The first item of each name wins; later duplicates are ignored.
  for (const UrlQueryItem& item : *items) {
    if (!callback && item.name == QLatin1String("callback")) callback = &item;
    if (!bundle && item.name == QLatin1String("bundleID")) bundle = &item;
  }
  if (!callback || !callback->value) return std::nullopt;
  std::optional<QUrl> target;
  const QUrl parsed(*callback->value, QUrl::StrictMode);
  if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.isLocalFile() &&
      parsed.scheme() != QLatin1String("file")) {
    target = parsed;
  }
  QString bundleID = bundle && bundle->value ? *bundle->value : QString();
  if (!target && bundleID.isEmpty()) return std::nullopt;
  return MergeToolCallbackData(std::move(target), std::move(bundleID));
}

}  // namespace vantry
