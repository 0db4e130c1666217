#include "GitKit/historyview/filelist/FileListIconView.h"

#include "platform/ui/appearance/Icons.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantry {

void FileListIconView::paint(QPainter& painter, const QRectF& rect, const QIcon& icon) {
  if (icon.isNull()) return;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QPixmap image =
      icon.pixmap(QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height()))), ratio);
  if (image.isNull()) return;
  // A blur this small is a halo: the icon's shape drawn around it at the
  // blur radius, or one device pixel where the radius is less, fainter in
  // proportion so that the shadow's weight stays the same.
  const double step = std::max(kShadowBlur, 1 / ratio);
  QColor shade(Qt::black);
  shade.setAlphaF(float(kShadowAlpha / 4 * kShadowBlur / step));
  const QPixmap shadow = platform::ui::Icons::tinted(image, shade);
  for (const QPointF offset : {QPointF(-step, 0), QPointF(step, 0), QPointF(0, -step), QPointF(0, step)})
    painter.drawPixmap(rect.translated(offset), shadow, QRectF());
  painter.drawPixmap(rect, image, QRectF());
}

}  // namespace vantry
