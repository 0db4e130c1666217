#include "Keel2Kit/compare/MergeSplitViewController.h"

#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/Localized.h"

#include <algorithm>

namespace vantry {

namespace {
constexpr int kMinimumPaneWidth = 300;
}  // namespace

MergeSplitViewController::MergeSplitViewController(QWidget* parentWidget)
    : m_splitView(new MergeToolSplitView(parentWidget)) {
  // A child before any pane is added, so that it goes before the panes.
  setParent(m_splitView);
  m_splitView->setHandleWidth(MergeToolDividerPathsView::kStripWidth);
  for (const Side side : kSides) {
    m_panes[mergePane(side)] = makePane(mergePane(side));
    m_splitView->addWidget(m_panes[mergePane(side)]->textView());
  }
  MergeToolDividerPathsView* strip = divider(Side::left);
  strip->setPanes(m_panes[MergePane::left], m_panes[MergePane::right]);
  strip->setBorders(true, true);
  connect(strip, &MergeToolDividerPathsView::selectedEntryIndexDidChange, this,
          &MergeSplitViewController::applySelectedEntry);
  orderPanes();
}

MergeToolTextViewController* MergeSplitViewController::makePane(MergePane pane) {
  auto* view = new MergeToolTextView;
  switch (pane) {
    case MergePane::left:
      view->setAccessibleName(platform::ui::L("compare.pane.left", "Left side"));
      break;
    case MergePane::middle:
      view->setAccessibleName(platform::ui::L("compare.pane.middle", "Merged result"));
      break;
    case MergePane::right:
      view->setAccessibleName(platform::ui::L("compare.pane.right", "Right side"));
      break;
  }
  view->setMinimumWidth(kMinimumPaneWidth);
  connect(view, &MergeToolTextView::selectedEntryIndexDidChange, this,
          [this, view] { applySelectedEntry(view->selectedEntryIndex()); });
  return new MergeToolTextViewController(view);
}

MergeToolDividerPathsView* MergeSplitViewController::divider(Side side) const {
  if (side == Side::right && !m_panes[MergePane::middle]) return nullptr;
  return static_cast<MergeToolDividerPathsView*>(m_splitView->handle(side == Side::left ? 1 : 2));
}

std::vector<MergeToolDividerPathsView*> MergeSplitViewController::dividers() const {
  std::vector<MergeToolDividerPathsView*> all;
  for (const Side side : kSides)
    if (MergeToolDividerPathsView* strip = divider(side)) all.push_back(strip);
  return all;
}

std::vector<MergeToolTextViewController*> MergeSplitViewController::textViewControllers() const {
  std::vector<MergeToolTextViewController*> all;
  for (MergeToolTextViewController* pane : m_panes)
    if (pane) all.push_back(pane);
  return all;
}

void MergeSplitViewController::setThreePanes(bool three) {
  MergeToolTextViewController*& middle = m_panes[MergePane::middle];
  if (three == bool(middle)) return;
  if (three) {
    middle = makePane(MergePane::middle);
    middle->setMiddlePane(true);
    // The split view makes a new strip left of the new pane; the strip
    // that was there (already wired) is now right of it.
    m_splitView->insertWidget(1, middle->textView());
    MergeToolDividerPathsView* left = divider(Side::left);
    connect(left, &MergeToolDividerPathsView::selectedEntryIndexDidChange, this,
            &MergeSplitViewController::applySelectedEntry);
    left->setPanes(m_panes[MergePane::left], middle);
    left->setBorders(true, true);
    left->setStyle(m_style);
    divider(Side::right)->setPanes(middle, m_panes[MergePane::right]);
    middle->setStyle(m_style);
  } else {
    // The view takes its controller and its strip out of the split view
    // with it, at once: the split view counts its strips right after.
    MergeToolTextView* view = middle->textView();
    middle = nullptr;
    delete view;
    divider(Side::left)->setPanes(m_panes[MergePane::left], m_panes[MergePane::right]);
  }
  orderPanes();
  // A merge's panes keep equal widths; a comparison's divider can be dragged.
  for (MergeToolDividerPathsView* strip : dividers()) strip->setDragEnabled(!three);
  const int share = m_splitView->width() / (three ? 3 : 2);
  m_splitView->setSizes(QList<int>(three ? 3 : 2, std::max(share, kMinimumPaneWidth)));
}

void MergeSplitViewController::orderPanes() {
  // Raising a view moves it to the end of its parent's children; the panes
  // and their strips never overlap, so nothing on screen changes.
  for (int index = 0; index < m_splitView->count(); ++index) {
    m_splitView->handle(index)->raise();
    m_splitView->widget(index)->raise();
  }
}

void MergeSplitViewController::setStyle(const PaneStyle& style) {
  m_style = style;
  for (MergeToolTextViewController* pane : textViewControllers()) pane->setStyle(style);
  for (MergeToolDividerPathsView* strip : dividers()) strip->setStyle(style);
}

void MergeSplitViewController::invalidateDividerPaths() {
  for (MergeToolDividerPathsView* strip : dividers()) strip->invalidatePaths();
}

void MergeSplitViewController::applySelectedEntry(std::int64_t index) {
  if (m_spreading) return;
  m_spreading = true;
  if (MergeToolTextViewController* middle = m_panes[MergePane::middle])
    middle->textView()->setSelectedEntryIndex(index);
  for (const Side side : kSides) {
    m_panes[mergePane(side)]->textView()->setSelectedEntryIndex(index);
    if (MergeToolDividerPathsView* strip = divider(side)) strip->setSelectedEntryIndex(index);
  }
  m_spreading = false;
  Q_EMIT selectedEntryIndexDidChange(index);
}

}  // namespace vantry
