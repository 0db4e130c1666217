#pragma once

#include "platform/TextBlock.h"

#include <QColor>
#include <QRectF>

#include <array>
#include <utility>

class QPainter;

namespace vantry {

// The gap between two hunks of a delta, drawn as a thin horizontal rule
// that fades from one edge colour to the other. 60 points high; as wide as
// the container when lines wrap at the moment the block is made, else
// 100000 points so that unwrapped lines never meet its edge.
class InterHunkTableBlock : public platform::TextBlock {
 public:
  InterHunkTableBlock();

  // The rule for a block laid out in `blockBounds` (the text system's bounds
  // of the block): its rectangle, 1 point high, and its gradient stops.
  struct Rule {
    QRectF rect;
    std::array<std::pair<double, QColor>, 4> stops;
  };
  static Rule rule(const QRectF& blockBounds, bool isLight);

  // Draws the rule, left to right. Main thread, inside the view's drawing.
  void drawBackground(QPainter& painter, const QRectF& blockBounds, bool isLight) const;
};

}  // namespace vantry
