#pragma once

#include <QRectF>
#include <QSizeF>

class QColor;
class QPainter;
class QWidget;

namespace vantry {

// Readies `painter` to draw an avatar into `bounds`: smooth, and clipped to
// the rounded square every avatar shows as.
void beginAvatarPainting(QPainter& painter, const QRectF& bounds);
// The label colour of `widget`'s appearance, which initials and symbols take.
QColor avatarLabelColour(const QWidget& widget);
// Where a picture of `size` shows whole in `bounds`, centred, its shape kept.
QRectF avatarPictureRect(QSizeF size, const QRectF& bounds);

}  // namespace vantry
