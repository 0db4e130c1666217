#include "Keel2Kit/compare/MergeSplitViewController.h"

#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <algorithm>

namespace vantry {

namespace {
constexpr int kMinimumPaneWidth = 300;
}  // namespace

MergeSplitViewController::MergeSplitViewController(QObject* parent)
    : QObject(parent), m_splitView(new MergeToolSplitView) {
  auto* leftView = new MergeToolTextView;
  auto* rightView = new MergeToolTextView;
  m_left = std::make_unique<MergeToolTextViewController>(leftView);
  m_right = std::make_unique<MergeToolTextViewController>(rightView);
  for (MergeToolTextView* view : {leftView, rightView}) {
    view->setMinimumWidth(kMinimumPaneWidth);
    m_splitView->addWidget(view);
    connect(view, &MergeToolTextView::selectedEntryIndexDidChange, this,
            [this, view] { applySelectedEntry(view->selectedEntryIndex()); });
  }
  m_splitView->setHandleWidth(MergeToolDividerPathsView::kStripWidth);
  MergeToolDividerPathsView* divider = leftDivider();
  divider->setPanes(m_left.get(), m_right.get());
  divider->setBorders(true, true);
  connect(divider, &MergeToolDividerPathsView::selectedEntryIndexDidChange, this,
          &MergeSplitViewController::applySelectedEntry);
}

MergeSplitViewController::~MergeSplitViewController() {
  // The panes' controllers go first; the views go with the split view.
  m_left.reset();
  m_middle.reset();
  m_right.reset();
  delete m_splitView;
}

MergeToolDividerPathsView* MergeSplitViewController::leftDivider() const {
  return static_cast<MergeToolDividerPathsView*>(m_splitView->handle(1));
}

MergeToolDividerPathsView* MergeSplitViewController::rightDivider() const {
  if (!m_middle) return nullptr;
  return static_cast<MergeToolDividerPathsView*>(m_splitView->handle(2));
}

std::vector<MergeToolTextViewController*> MergeSplitViewController::textViewControllers() const {
  if (m_middle) return {m_left.get(), m_middle.get(), m_right.get()};
  return {m_left.get(), m_right.get()};
}

void MergeSplitViewController::setThreePanes(bool three) {
  if (three == bool(m_middle)) return;
  if (three) {
    auto* middleView = new MergeToolTextView;
    middleView->setMinimumWidth(kMinimumPaneWidth);
    m_middle = std::make_unique<MergeToolTextViewController>(middleView);
    m_middle->setMiddlePane(true);
    // The split view makes a new strip left of the new pane; the strip
    // that was there (already wired) is now right of it.
    m_splitView->insertWidget(1, middleView);
    connect(middleView, &MergeToolTextView::selectedEntryIndexDidChange, this,
            [this, middleView] { applySelectedEntry(middleView->selectedEntryIndex()); });
    MergeToolDividerPathsView* left = leftDivider();
    connect(left, &MergeToolDividerPathsView::selectedEntryIndexDidChange, this,
            &MergeSplitViewController::applySelectedEntry);
    left->setPanes(m_left.get(), m_middle.get());
    left->setBorders(true, true);
    left->setStyle(m_style);
    rightDivider()->setPanes(m_middle.get(), m_right.get());
    m_middle->setStyle(m_style);
  } else {
    // The pane's strip leaves the split view with it.
    std::unique_ptr<QWidget> middleView(m_middle->textView());
    m_middle.reset();
    middleView.reset();
    leftDivider()->setPanes(m_left.get(), m_right.get());
  }
  // A merge's panes keep equal widths; a comparison's divider can be dragged.
  leftDivider()->setDragEnabled(!three);
  if (three) rightDivider()->setDragEnabled(false);
  const int share = m_splitView->width() / (three ? 3 : 2);
  m_splitView->setSizes(QList<int>(three ? 3 : 2, std::max(share, kMinimumPaneWidth)));
}

void MergeSplitViewController::setStyle(const PaneStyle& style) {
  m_style = style;
  for (MergeToolTextViewController* pane : textViewControllers()) pane->setStyle(style);
  leftDivider()->setStyle(style);
  if (MergeToolDividerPathsView* right = rightDivider()) right->setStyle(style);
}

void MergeSplitViewController::invalidateDividerPaths() {
  leftDivider()->invalidatePaths();
  if (MergeToolDividerPathsView* right = rightDivider()) right->invalidatePaths();
}

void MergeSplitViewController::applySelectedEntry(std::int64_t index) {
  if (m_spreading) return;
  m_spreading = true;
  if (m_middle) m_middle->textView()->setSelectedEntryIndex(index);
  m_left->textView()->setSelectedEntryIndex(index);
  leftDivider()->setSelectedEntryIndex(index);
  m_right->textView()->setSelectedEntryIndex(index);
  if (MergeToolDividerPathsView* right = rightDivider()) right->setSelectedEntryIndex(index);
  m_spreading = false;
  Q_EMIT selectedEntryIndexDidChange(index);
}

}  // namespace vantry
