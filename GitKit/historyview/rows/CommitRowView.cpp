/*
 * Lets the cell fill the row edge to edge and keeps the selected flag, scheduling the cell's
 * highlight update only when that flag really changes.
 */
#include "GitKit/historyview/rows/CommitRowView.h"

#include "GitKit/historyview/rows/CommitCellView.h"

#include <QHBoxLayout>

namespace vantry {

CommitRowView::CommitRowView(QWidget* parent) : QWidget(parent), m_cellView(new CommitCellView(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_cellView);
}

void CommitRowView::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  m_cellView->scheduleHighlightUpdate();
}

}  // namespace vantry
