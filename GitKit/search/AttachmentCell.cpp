/*
 * Measures a token and paints it as a rounded chip with an icon and a white label. The rectangles
 * build on one another: the background insets the frame, the icon starts from the background's
 * left edge, and the text takes what remains. Measuring and drawing share m_font, so a frame of
 * the size cellSize() returns holds the whole label.
 */
#include "GitKit/search/AttachmentCell.h"

#include "GitKit/search/Attachment.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

AttachmentCell::AttachmentCell() : m_font(QGuiApplication::font()) { m_font.setPointSizeF(13); }

QSizeF AttachmentCell::cellSize(const Attachment* attachment) const {
  const QFontMetricsF metrics(m_font);
  const QString label = attachment ? attachment->label() : QString();
  const qreal iconWidth = attachment ? Attachment::kIconSize.width() : 0;
  return {2 * (kMargin + kPadding) + std::ceil(metrics.horizontalAdvance(label)) + iconWidth + kSpacing,
          metrics.height()};
}

// The cell is ascent plus descent high, so the baseline lies this far above its bottom edge.
qreal AttachmentCell::baselineOffset() const { return QFontMetricsF(m_font).descent(); }

QRectF AttachmentCell::backgroundRect(const QRectF& frame) const {
  return frame.adjusted(kMargin, 0, -kMargin + 1, 0);
}

QRectF AttachmentCell::iconRect(const QRectF& frame) const {
  const QSizeF size = Attachment::kIconSize;
  return {backgroundRect(frame).left() + kPadding, frame.top() + (frame.height() - size.height()) * 0.5,
          size.width(), size.height()};
}

// In a frame of cellSize()'s width, a label 40.3 wide is rounded up to 41 and gets 42 here, the
// extra one coming from the + 1 in backgroundRect().
QRectF AttachmentCell::textRect(const QRectF& frame) const {
  const qreal left = iconRect(frame).right() + kSpacing;
  return {left, frame.top(), (backgroundRect(frame).right() - kPadding) - left, frame.height()};
}

void AttachmentCell::draw(QPainter& painter, const QRectF& frame, const Attachment& attachment,
                          Emphasis emphasis, bool dark) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const SystemColor fill =
      emphasis == Emphasis::editingInKeyWindow ? SystemColor::controlAccent : SystemColor::systemGray;
  QPainterPath background;
  background.addRoundedRect(backgroundRect(frame), kCornerRadius, kCornerRadius);
  painter.fillPath(background, SystemColors::color(fill, dark));

  const QRectF icon = iconRect(frame);
  if (attachment.iconIsSymbol())
    platform::ui::Icons::drawTinted(painter, icon, attachment.icon(), Qt::white);
  else
    attachment.icon().paint(&painter, icon.toAlignedRect());

  const QRectF text = textRect(frame);
  painter.setFont(m_font);
  painter.setPen(Qt::white);
  // Cutting the middle keeps both ends in sight, such as a file name's extension.
  const QString label = QFontMetricsF(m_font).elidedText(attachment.label(), Qt::ElideMiddle, text.width());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  painter.restore();
}

}  // namespace vantry
