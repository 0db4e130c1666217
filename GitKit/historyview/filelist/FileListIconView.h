#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace vantry {

// Draws a file icon of the changed-files list with a soft black shadow
// (half opaque, half a point of blur), which sets light icons off against
// a light row.
class FileListIconView {
 public:
  static constexpr double kShadowBlur = 0.5;  // points
  static constexpr double kShadowAlpha = 0.5;

  static void paint(QPainter& painter, const QRectF& rect, const QIcon& icon);
};

}  // namespace vantry
