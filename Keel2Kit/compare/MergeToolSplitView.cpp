/*
 * Makes link strips the handles of a horizontal splitter and tries to centre a two-pane strip
 * again on each resize and show.
 */
#include "Keel2Kit/compare/MergeToolSplitView.h"

#include "Keel2Kit/compare/DividerSnapping.h"
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"

namespace vantry {

MergeToolSplitView::MergeToolSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
}

QSplitterHandle* MergeToolSplitView::createHandle() {
  return new MergeToolDividerPathsView(orientation(), this);
}

void MergeToolSplitView::centreTwoPaneHandle(bool force) {
  if (count() != 2) return;
  // No value leaves the divider where it is. The strip between the two panes is handle 1, because
  // QSplitter hides handle 0.
  if (const std::optional<int> centre = dividerSnapping::centredTwoPaneHandle(
          width(), MergeToolDividerPathsView::kStripWidth, widget(0)->width(), force))
    moveSplitter(*centre, 1);
}

void MergeToolSplitView::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  centreTwoPaneHandle(false);
}

void MergeToolSplitView::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  centreTwoPaneHandle(false);
}

}  // namespace vantry
