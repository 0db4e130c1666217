/*
 * Holds the clipping, colour and placement that avatar drawing shares, so that rows and widgets
 * look alike.
 */
#include "GitKit/historyview/avatars/AvatarPainting.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace vantry {

namespace {

constexpr qreal kCornerRadius = 6;

}  // namespace

void beginAvatarPainting(QPainter& painter, const QRectF& bounds) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath corners;
  corners.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
  // This replaces the painter's current clip, so callers save the painter before and restore it
  // after.
  painter.setClipPath(corners);
}

QColor avatarLabelColour(const QWidget& widget) {
  return platform::ui::SystemColors::color(platform::ui::SystemColor::label,
                                           platform::ui::Appearance::isDark(widget.palette()));
}

QRectF avatarPictureRect(QSizeF size, const QRectF& bounds) {
  // A 100 by 50 picture in a 32 by 32 square becomes 32 by 16, and the halved leftover height puts
  // it 8 below the top.
  size.scale(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(QPointF(bounds.left() + (bounds.width() - size.width()) / 2,
                        bounds.top() + (bounds.height() - size.height()) / 2),
                size);
}

}  // namespace vantry
