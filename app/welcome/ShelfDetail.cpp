/*
 * Turns a saved comparison into the lines and the remaining count that its row shows.
 */
#include "app/welcome/ShelfDetail.h"

#include "platform/ui/Localized.h"

#include <QFileInfo>

namespace vantry::app {

namespace {

QString titleOf(const ShelfEntry& entry) {
  if (entry.text()) return QLatin1Char('"') + entry.subtitle() + QLatin1Char('"');
  const std::optional<QUrl> url = entry.url();
  return url ? QFileInfo(url->path()).fileName() : QString();
}

}  // namespace

ShelfDetail ShelfDetail::of(const ShelfData& data) {
  ShelfDetail detail;
  // Starts from all entries and drops one per line: five entries with different A and B leave 3.
  // The same entry on both sides makes one line with both badges and leaves 4.
  detail.moreCount = static_cast<int>(data.entries.size());
  const bool sameOnBothSides = data.aEntry && data.bEntry && *data.aEntry == *data.bEntry;
  if (data.aEntry) {
    detail.lines.push_back({true, sameOnBothSides, *data.aEntry, titleOf(*data.aEntry)});
    --detail.moreCount;
  }
  if (data.bEntry && !sameOnBothSides) {
    detail.lines.push_back({false, true, *data.bEntry, titleOf(*data.bEntry)});
    --detail.moreCount;
  }
  // The sides can outnumber the entries, which would make the count negative.
  detail.moreCount = std::max(detail.moreCount, 0);
  return detail;
}

QString ShelfDetail::moreText() const {
  if (moreCount <= 0) return QString();
  return platform::ui::L("more-count.recent-documents", "+ %d more")
      .replace(QStringLiteral("%d"), QString::number(moreCount));
}

}  // namespace vantry::app
