/*
 * Computes the menu's rectangle from the field, the row count and the screen.
 */
#include "GitKit/search/SearchMenuPlacement.h"

#include <algorithm>

namespace vantry {

int SearchMenuPlacement::contentHeight(int rowCount) {
  if (rowCount > kMaxVisibleRows) return kRowHeight * kMaxVisibleRows + 14;
  return kRowHeight * std::max(rowCount, 0) + 4;
}

QRect SearchMenuPlacement::frame(const QRect& field, int rowCount, const QRect& visible) {
  const int height = contentHeight(rowCount) + 10;
  // QRect::bottom() is the last pixel inside, so the first + 1 reaches the field's edge and the
  // second leaves a one-pixel gap.
  QRect frame(field.left() - 6, field.bottom() + 1 + 1, field.width() + 12, height);
  if (!visible.isEmpty()) {
    const int lowest = visible.bottom() + 1 - kScreenMargin;
    if (frame.bottom() + 1 > lowest) frame.setBottom(lowest - 1);
  }
  return frame;
}

}  // namespace vantry
