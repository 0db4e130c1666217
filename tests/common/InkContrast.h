#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vantry::test {

// How far the ink of `label` stands out from the ground it is drawn on, in
// grey levels, in `shown`, a picture of `top` (the label's window unless
// given).
inline int inkContrast(const QImage& shown, const QWidget& label, const QWidget* top = nullptr) {
  const QRect area(label.mapTo(top ? top : label.window(), QPoint()), label.size());
  const int ground = qGray(shown.pixel(area.topLeft()));
  int most = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      most = std::max(most, std::abs(qGray(shown.pixel(x, y)) - ground));
  return most;
}

}  // namespace vantry::test
