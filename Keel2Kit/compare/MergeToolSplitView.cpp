#include "Keel2Kit/compare/MergeToolSplitView.h"

#include "Keel2Kit/compare/MergeToolDividerPathsView.h"

namespace vantry {

MergeToolSplitView::MergeToolSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
}

QSplitterHandle* MergeToolSplitView::createHandle() {
  return new MergeToolDividerPathsView(orientation(), this);
}

}  // namespace vantry
