#pragma once

#include "app/shelf/ShelfData.h"

#include <QString>

#include <vector>

namespace vantry::app {

// What a recent saved comparison's row says about its shelf: a line for the
// A entry, one for a B entry that differs from it, and how many entries
// neither line shows. Derived afresh from the package each time.
struct ShelfDetail {
  struct EntryLine {
    bool aBadge = false;
    bool bBadge = false;
    ShelfEntry entry;
    // The file's name, or the clipping's trimmed text in double quotes.
    QString title;
  };

  std::vector<EntryLine> lines;
  int moreCount = 0;

  static ShelfDetail of(const ShelfData& data);
  // "+ %d more" with the count; empty when every entry has a line.
  QString moreText() const;
};

}  // namespace vantry::app
