#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace vantry {

class Attachment;

// Measures and draws a token as a chip: a rounded background, the icon and
// the label in white. Sizes are in points (device-independent pixels).
class AttachmentCell {
 public:
  static constexpr qreal kMargin = 3;   // background from the frame's left and right edges
  static constexpr qreal kPadding = 4;  // icon from the background's left edge, text from its right
  static constexpr qreal kSpacing = 3;  // between icon and text
  static constexpr qreal kCornerRadius = 3;

  // Whether the chip is drawn as part of the field being edited in the
  // active window (accent colour) or not (grey).
  enum class Emphasis { editingInKeyWindow, inactive };

  AttachmentCell();

  const QFont& font() const { return m_font; }
  // ⌈label width⌉ + icon width + 2 × (margin + padding) + spacing wide, as
  // high as one line of the font; an empty label without an attachment.
  QSizeF cellSize(const Attachment* attachment) const;
  // How far below the line's baseline the cell's bottom lies (the font's
  // descent), so that the label's baseline sits on the line's.
  qreal baselineOffset() const;
  // A frame narrower than cellSize() truncates the label in the middle.
  void draw(QPainter& painter, const QRectF& frame, const Attachment& attachment, Emphasis emphasis,
            bool dark) const;

  // The pieces of the chip in `frame`, for drawing and for probes.
  QRectF backgroundRect(const QRectF& frame) const;
  QRectF iconRect(const QRectF& frame) const;
  QRectF textRect(const QRectF& frame) const;

 private:
  QFont m_font;
};

}  // namespace vantry
