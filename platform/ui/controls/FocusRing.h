#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QPalette;

namespace platform::ui {

// The one look of keyboard focus for controls that draw themselves: a ring
// in the accent colour of the appearance, inside the bounds given. Also the
// switch that lets every window show focus from the moment it opens: Qt's
// styles otherwise draw focus only after a Tab has moved it once.
class FocusRing {
 public:
  static constexpr qreal kWidth = 2;  // px

  static QColor color(const QPalette& palette);
  // The ring's stroke lies wholly inside `bounds`; `radius` rounds its
  // corners (px).
  static void paint(QPainter& painter, const QRectF& bounds, const QPalette& palette, qreal radius = 4);

  // From now on every window, as it shows, draws the focus of its focused
  // control, however that control got it. Idempotent; main thread.
  static void showInEveryWindow();
};

}  // namespace platform::ui
