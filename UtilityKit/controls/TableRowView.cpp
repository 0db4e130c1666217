/*
 * Draws the outline in a transparent child widget laid over the list's viewport, so the list's own
 * painting is untouched. Opening handlers store the row, then place and show the widget; scrolling
 * places it again while a row is stored; closing handlers hide it and forget the row.
 */
#include "UtilityKit/controls/TableRowView.h"

#include "platform/ui/appearance/SystemColors.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace vantry {

class TableRowView::MenuIndicatorView : public QWidget {
 public:
  explicit MenuIndicatorView(QWidget* parent) : QWidget(parent) {
    // Clicks and hovering go through to the rows beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is centred on the path, so half its width of 2 falls outside. In a row 24 high the
    // path runs from 1 to 23 and the stroke fills 0 to 24.
    path.addRoundedRect(outlineRect(rect()), kRadius, kRadius);
    painter.setPen(
        QPen(platform::ui::SystemColors::color(platform::ui::SystemColor::controlAccent), kLineWidth));
    painter.drawPath(path);
  }
};

TableRowView::TableRowView(QAbstractItemView* view)
    : QObject(view), m_view(view), m_indicator(new MenuIndicatorView(view->viewport())) {
  m_indicator->hide();
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

QRectF TableRowView::outlineRect(const QRectF& rowRect) {
  return rowRect.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
}

void TableRowView::menuWillOpen(const QModelIndex& row) { show(row); }
void TableRowView::menuDidClose() { hide(); }
void TableRowView::popoverWillShow(const QModelIndex& row) { show(row); }
void TableRowView::popoverWillClose() { hide(); }

void TableRowView::show(const QModelIndex& row) {
  // A persistent index follows its row when others are inserted or removed above it, and turns
  // invalid when the row itself goes.
  m_row = row;
  place();
  m_indicator->show();
  m_indicator->raise();
}

void TableRowView::hide() {
  m_indicator->hide();
  // With no row stored, later scrolling makes place() return at once.
  m_row = QPersistentModelIndex();
}

void TableRowView::place() {
  if (!m_row.isValid()) return;
  // The whole row: the item's height across the viewport's width.
  const QRect item = m_view->visualRect(m_row);
  // visualRect covers just the index's own cell, in viewport coordinates that shift with
  // scrolling, so only its top and height are used.
  m_indicator->setGeometry(0, item.top(), m_view->viewport()->width(), item.height());
}

}  // namespace vantry
