#pragma once

#include <QRect>

namespace vantry {

// Where the results menu goes: just below the field, 6 points wider on
// either side, as tall as its rows (at most 15 shown), and kept 20 points
// above the bottom of the screen's visible area by losing height from
// below. Screen coordinates, y growing downwards.
class SearchMenuPlacement {
 public:
  static constexpr int kRowHeight = 23;
  static constexpr int kMaxVisibleRows = 15;
  static constexpr int kScreenMargin = 20;

  // The list's height for `rowCount` rows: 23 × n + 4, or 359 beyond 15.
  static int contentHeight(int rowCount);
  // `field` is the field's rectangle; `visible` the visible area of its
  // screen, or an empty rectangle when it is on none.
  static QRect frame(const QRect& field, int rowCount, const QRect& visible);
};

}  // namespace vantry
