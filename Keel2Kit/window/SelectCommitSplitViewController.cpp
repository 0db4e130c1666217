#include "Keel2Kit/window/SelectCommitSplitViewController.h"

#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/DiffTextContainerLink.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/window/CommitSelectionListViewController.h"

#include <QShowEvent>

namespace vantry {

namespace {

// The panes' widths at the window's usual size, in pixels.
constexpr int kListWidth = 300;
constexpr int kInspectorWidth = 260;
constexpr int kDiffWidth = 400;

}  // namespace

SelectCommitSplitViewController::SelectCommitSplitViewController(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent),
      m_list(new CommitSelectionListViewController),
      m_inspector(new CommitInspectorViewController(this)),
      m_container(std::make_shared<DiffTextContainerViewController>()) {
  setObjectName(QStringLiteral("SelectCommitSplitView"));
  setChildrenCollapsible(false);
  addWidget(m_list);
  addWidget(m_inspector->view());
  addWidget(m_container->view());
  setStretchFactor(2, 1);
  setSizes({kListWidth, kInspectorWidth, kDiffWidth});
  viewDidLoad();
}

SelectCommitSplitViewController::~SelectCommitSplitViewController() {
  // The controllers go before their views, which are this widget's
  // children: the container hands its content's view back on the way out.
  m_container.reset();
  m_commitDiff.reset();
}

void SelectCommitSplitViewController::viewDidLoad() {
  m_commitDiff = std::make_shared<CommitDiffTextViewController>();
  m_container->setContentViewController(m_commitDiff);
  DiffTextContainerLink::attach(*m_container);
  m_inspector->setIncludeFileList(true);
}

void SelectCommitSplitViewController::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  if (!event->spontaneous()) m_container->viewDidAppear();
}

}  // namespace vantry
