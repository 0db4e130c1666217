#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace vantry {

// The warning triangle of a conflicted file: in the conflict colour, or the
// secondary colour on a highlighted row, with a faint shadow in the light
// appearance that keeps the yellow legible on white.
class ConflictSymbol {
 public:
  struct Shadow {
    QColor color;
    double radius = 0;  // points
    QPointF offset;     // points, y downwards
  };

  static QColor color(bool isHighlighted);
  static Shadow shadow(bool dark, bool isHighlighted);
  // Draws into `rect` for the current appearance.
  static void paint(QPainter& painter, const QRectF& rect, bool isHighlighted);
  // The symbol's name among the interface's symbols.
  static const char* symbolName() { return "triangle.fill"; }
};

}  // namespace vantry
