/*
 * These tests drive the window controller of the floating inspector panel through a real
 * repository window and a document. The controller asks a callback for the current document, shows
 * its window when that document has a selection, and then follows selection changes by itself. The
 * tests separate two states: whether the panel is wanted, and whether its window is visible right
 * now. Changes that may arrive later are awaited by pumping the main loop, while titles are read
 * at once.
 */
#include "GitKit/historyview/inspector/CITreeItem.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorPanel.h"
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "GitKit/historyview/inspector/CommitInspectorWindowController.h"
#include "platform/OperationQueue.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QDir>

using namespace vantry;
using namespace vantry::test;

namespace {

class CommitInspectorPanelTest : public CommitInspectorTest {
 protected:
  void SetUp() override {
    CommitInspectorTest::SetUp();
    document->setDiffContext(DiffContext::commit);
    window = attachWindow();
    window->resize(600, 400);
    window->show();
    controller = std::make_unique<CommitInspectorWindowController>();
    // The callback reads the member each time it is asked, so a test can switch documents after
    // setup; it starts out null.
    controller->setCurrentDocumentProvider([this] { return current; });
  }
  void TearDown() override {
    controller.reset();
    // The controller is gone by now, so the icon queue can drain before the base fixture takes
    // down what it set up.
    EXPECT_TRUE(
        pumpMainUntil([] { return CommitInspectorTreeEntryCell::iconQueue().operationCount() == 0; }));
    CommitInspectorTest::TearDown();
  }
  bool panelShows(bool visible) {
    return pumpMainUntil([&] { return controller->window()->isVisible() == visible; });
  }

  RepositoryWindow* window = nullptr;
  std::unique_ptr<CommitInspectorWindowController> controller;
  RepositoryDocument* current = nullptr;
};

}  // namespace

TEST_F(CommitInspectorPanelTest, ShowingNeedsACurrentDocumentWithASelection) {
  controller->showWindow();
  EXPECT_FALSE(controller->isShowing());
  EXPECT_FALSE(controller->window()->isVisible());
  current = document.get();
  controller->showWindow();
  EXPECT_FALSE(controller->isShowing()) << "nothing is selected";
  EXPECT_TRUE(controller->contentViewController()->includeTree());
}

TEST_F(CommitInspectorPanelTest, ThePanelFollowsTheSelectionUntilTheUserClosesIt) {
  current = document.get();
  document->setSelectedChangesets({changeset(many)});
  controller->showWindow();
  ASSERT_TRUE(panelShows(true));
  EXPECT_TRUE(controller->isShowing());
  EXPECT_EQ(controller->title(), QDir(repo.path()).dirName());
  EXPECT_EQ(controller->subtitle(), many.left(7));
  EXPECT_EQ(controller->window()->windowFilePath(), repo.url().toLocalFile());
  CommitInspectorViewController* inspector = controller->contentViewController();
  // Both conditions matter: the count rules out the moment before the first update has ended, the
  // flag rules out another one still waiting.
  ASSERT_TRUE(
      pumpMainUntil([&] { return inspector->finishedUpdateCount() > 0 && !inspector->hasPendingUpdate(); }));
  EXPECT_EQ(inspector->rootTreeListItem()->changeset(), changeset(many))
      << "the panel's inspector shows the tree";

  // The working copy suspends the panel; a commit brings it back by itself.
  document->setSelectedChangesets({Changeset::localCombined(document->repositoryController()->repository())});
  ASSERT_TRUE(panelShows(false));
  // The window is hidden but the panel still counts as showing, which is what lets the next commit
  // bring it back.
  EXPECT_TRUE(controller->isShowing());
  document->setSelectedChangesets({changeset(merge)});
  ASSERT_TRUE(panelShows(true));
  EXPECT_EQ(controller->subtitle(), merge.left(7));

  // A stash is shown like a commit.
  document->setSelectedChangesets({Changeset::stash(commit(*document, longCommit))});
  // No pumping comes before this check, so the subtitle has to change within the selection call
  // itself.
  EXPECT_EQ(controller->subtitle(), longCommit.left(7));

  controller->window()->close();
  EXPECT_FALSE(controller->isShowing());
  document->setSelectedChangesets({changeset(root)});
  EXPECT_FALSE(controller->window()->isVisible()) << "closed by the user, it stays closed";
  controller->showWindow();
  EXPECT_TRUE(panelShows(true));
  EXPECT_EQ(controller->subtitle(), root.left(7));
}

TEST_F(CommitInspectorPanelTest, ZoomingKeepsTheTopEdgeAndShowsEveryRow) {
  current = document.get();
  document->setSelectedChangesets({changeset(many)});
  controller->showWindow();
  ASSERT_TRUE(panelShows(true));
  CommitInspectorViewController* inspector = controller->contentViewController();
  ASSERT_TRUE(
      pumpMainUntil([&] { return inspector->finishedUpdateCount() > 0 && !inspector->hasPendingUpdate(); }));
  controller->window()->setGeometry(100, 120, 300, 200);
  // The geometry is read back instead of assumed, because Qt may adjust a requested size to the
  // window's minimum.
  const QRect before = controller->window()->geometry();
  const QRect zoomed = controller->standardFrame(QRect(0, 0, 1600, 1000));
  EXPECT_EQ(zoomed.top(), before.top());
  EXPECT_EQ(zoomed.left(), before.left());
  EXPECT_EQ(zoomed.width(), before.width());
  const int fitting = inspector->view()->fittingSize().height();
  // The difference between window and view height is what the panel needs around the inspector.
  // For example, a 200 high window with a 170 high view leaves 30, so rows needing 500 give a
  // height of 530.
  EXPECT_EQ(zoomed.height(), fitting + before.height() - inspector->view()->height());
  EXPECT_GT(fitting, 0);
}
