/*
 * Turns a shelf entry into a list row: make reads its texts and icon once, sideOf compares it by
 * value with the two compared sides, and idOf derives the string that tells rows apart.
 */
#include "app/comparison/sidebar/ShelfSidebarItem.h"

#include "app/comparison/sidebar/ShelfEntryIcon.h"

namespace vantry::app {

ShelfSidebarItem ShelfSidebarItem::make(const ShelfEntry& entry, std::optional<ShelfEntrySide> side) {
  return {entry, side, entry.title(), entry.subtitle(), shelfEntryIcon(entry)};
}

std::optional<ShelfEntrySide> ShelfSidebarItem::sideOf(const ShelfEntry& entry,
                                                       const std::optional<ShelfEntry>& a,
                                                       const std::optional<ShelfEntry>& b) {
  const bool isA = a == entry;
  const bool isB = b == entry;
  if (isA && isB) return ShelfEntrySide::both;
  if (isA) return ShelfEntrySide::a;
  if (isB) return ShelfEntrySide::b;
  return std::nullopt;
}

// The prefixes keep a clipping whose text is a file's address distinct from that file.
QString ShelfSidebarItem::idOf(const ShelfSidebarItem& item) {
  // The whole URL, not only its path: entries with equal paths may differ.
  if (const std::optional<QString> text = item.entry.text()) return QStringLiteral("clip:") + *text;
  // An entry without text must have a URL.
  return QStringLiteral("url:") + item.entry.url()->toString(QUrl::FullyEncoded);
}

}  // namespace vantry::app
