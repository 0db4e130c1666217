/*
 * Reports its current width with the outline's full content height, and stops the program if no
 * outline is connected.
 */
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"

#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"

namespace vantry {

QSize CommitInspectorContentView::fittingSize() const {
  if (!m_outlineView) qFatal("CommitInspectorContentView::fittingSize: the outline view is not connected");
  return QSize(width(), m_outlineView->intrinsicContentHeight());
}

}  // namespace vantry
