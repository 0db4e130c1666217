#include "GitKit/diffview/DragDestinationTabView.h"

#include "GitKit/diffview/DropView.h"

#include <QChildEvent>

namespace vantry {

DragDestinationTabView::DragDestinationTabView(QWidget* parent) : QStackedWidget(parent) {
  // Showing a page raises it; the drop view goes back over it.
  connect(this, &QStackedWidget::currentChanged, this, [this] {
    if (QWidget* page = currentWidget()) keepDropTargetOnTop(page);
  });
}

void DragDestinationTabView::keepDropTargetOnTop(QWidget* view) {
  // Making the drop view adds it as a child, which comes back here.
  if (m_makingDropTarget) return;
  if (!m_dropTarget) {
    m_makingDropTarget = true;
    m_dropTarget = makeDropTarget();
    m_makingDropTarget = false;
    if (!m_dropTarget) return;
    if (m_dropTarget->parentWidget() != this) m_dropTarget->setParent(this);
    m_dropTarget->setGeometry(rect());
    m_dropTarget->show();
  }
  if (view == m_dropTarget) return;
  m_dropTarget->raise();
}

void DragDestinationTabView::childEvent(QChildEvent* event) {
  QStackedWidget::childEvent(event);
  if (event->added() && event->child()->isWidgetType())
    keepDropTargetOnTop(static_cast<QWidget*>(event->child()));
}

void DragDestinationTabView::resizeEvent(QResizeEvent* event) {
  QStackedWidget::resizeEvent(event);
  if (m_dropTarget) m_dropTarget->setGeometry(rect());
}

}  // namespace vantry
