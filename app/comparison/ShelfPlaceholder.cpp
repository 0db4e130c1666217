/*
 * Takes drops into the shelf and paints an icon with a caption as the invitation to do so. What a
 * drag carries is checked once, on entering; moves are then accepted unchecked, and the drop adds
 * the entries. The drop-over flag goes on with an accepted entry and off with a leave or a drop,
 * and it picks the colour painted.
 */
#include "app/comparison/ShelfPlaceholder.h"

#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfTransfer.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace vantry::app {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

ShelfPlaceholder::ShelfPlaceholder(Shelf& shelf, QWidget* parent) : QWidget(parent), m_shelf(shelf) {
  setAcceptDrops(true);
  // paintEvent() draws this same name as the caption, so the visible text and the one given to
  // screen readers cannot differ.
  setAccessibleName(platform::ui::L("comparison.drop-files-and-text", "Drop Files and Text"));
}

void ShelfPlaceholder::setDropOver(bool over) {
  if (m_isDropOver == over) return;
  m_isDropOver = over;
  update();
}

void ShelfPlaceholder::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData() || !offersShelfEntries(*event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setDropOver(true);
}

void ShelfPlaceholder::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ShelfPlaceholder::dragLeaveEvent(QDragLeaveEvent*) { setDropOver(false); }

void ShelfPlaceholder::dropEvent(QDropEvent* event) {
  setDropOver(false);
  // One addition per item, as each would arrive on its own.
  for (const ShelfEntry& entry : shelfEntries(*event->mimeData())) m_shelf.add({entry});
  event->acceptProposedAction();
}

void ShelfPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor colour =
      SystemColors::color(m_isDropOver ? SystemColor::controlAccent : SystemColor::secondaryLabel);
  const int size = 72;
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  painter.setFont(font);
  const int textHeight = 2 * painter.fontMetrics().height();
  // Centres icon and caption as one block, with 10 pixels above the icon and 10 below it. At a
  // height of 400 and a text height of 40, top is 134, the icon starts at 144 and the text at 226.
  const int top = (height() - size - 20 - textHeight) / 2;
  QColor badge = colour;
  // Multiplied, not set, because the system colour may already be translucent.
  badge.setAlphaF(badge.alphaF() * 0.75);
  platform::ui::Icons::drawTinted(painter, QRectF((width() - size) / 2.0, top + 10, size, size),
                                  platform::ui::Icons::icon(QStringLiteral("rectangle.dashed")), badge);
  painter.setPen(colour);
  painter.drawText(QRect(8, top + size + 20, width() - 16, textHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, accessibleName());
}

}  // namespace vantry::app
