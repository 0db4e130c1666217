#include "Keel2Kit/compare/MergeSplitViewController.h"

#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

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
  m_right.reset();
  delete m_splitView;
}

MergeToolDividerPathsView* MergeSplitViewController::leftDivider() const {
  return static_cast<MergeToolDividerPathsView*>(m_splitView->handle(1));
}

void MergeSplitViewController::setStyle(const PaneStyle& style) {
  m_left->setStyle(style);
  m_right->setStyle(style);
  leftDivider()->setStyle(style);
}

void MergeSplitViewController::invalidateDividerPaths() { leftDivider()->invalidatePaths(); }

void MergeSplitViewController::applySelectedEntry(std::int64_t index) {
  if (m_spreading) return;
  m_spreading = true;
  m_left->textView()->setSelectedEntryIndex(index);
  m_right->textView()->setSelectedEntryIndex(index);
  leftDivider()->setSelectedEntryIndex(index);
  m_spreading = false;
  Q_EMIT selectedEntryIndexDidChange(index);
}

}  // namespace vantry
