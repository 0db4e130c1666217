#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QIcon>
#include <QString>

#include <optional>

namespace vantry::app {

// How an entry is a compared side; the row draws its badge from it.
enum class ShelfEntrySide { a, b, both };

// One row of the shelf sidebar: an entry, the side it is, and what the row
// shows of it, read once when the row is made so that painting touches no
// file. A row is identified by its entry alone: a new side redraws the row
// in place instead of moving it.
struct ShelfSidebarItem {
  ShelfEntry entry;
  std::optional<ShelfEntrySide> side;
  QString title;
  QString subtitle;
  QIcon icon;

  static ShelfSidebarItem make(const ShelfEntry& entry, std::optional<ShelfEntrySide> side);
  // `both` when `entry` is both sides; a side that is absent matches nothing.
  static std::optional<ShelfEntrySide> sideOf(const ShelfEntry& entry, const std::optional<ShelfEntry>& a,
                                              const std::optional<ShelfEntry>& b);
  // Distinct for every two entries that are not equal.
  static QString idOf(const ShelfSidebarItem& item);

  // The icon follows from the entry, which takes part.
  bool operator==(const ShelfSidebarItem& other) const {
    return entry == other.entry && side == other.side && title == other.title && subtitle == other.subtitle;
  }
};

}  // namespace vantry::app
