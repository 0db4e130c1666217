#include "GitKit/historyview/avatars/InitialsPlaceholder.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantry {

namespace {

const QString templateKey = QStringLiteral("template");
// Rows are drawn for high-density screens; Qt scales the image down on others.
constexpr qreal kDrawingScale = 2.0;

QFont initialsFont() {
  QFont font;
  font.setPointSizeF(20);
  font.setBold(true);
  return font;
}

}  // namespace

QString InitialsPlaceholder::imageName(const QString& initials) {
  return QStringLiteral("placeholder-initials-") + initials;
}

QImage InitialsPlaceholder::draw(const QString& initials) {
  const QFont font = initialsFont();
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(initials) + 4, metrics.height() + 4);
  QImage image(
      QSize(int(std::ceil(size.width() * kDrawingScale)), int(std::ceil(size.height() * kDrawingScale))),
      QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kDrawingScale);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    // The colour is the mask's only: a template is tinted where it is shown.
    painter.setPen(Qt::black);
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignLeft | Qt::AlignTop, initials);
  }
  image.setText(templateKey, QStringLiteral("1"));
  return image;
}

bool InitialsPlaceholder::isTemplate(const QImage& image) {
  return image.text(templateKey) == QStringLiteral("1");
}

}  // namespace vantry
