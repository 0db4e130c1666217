#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/documents/LocalChangesCellModel.h"
#include "Keel2Kit/documents/LocalChangesCellView.h"
#include "Keel2Kit/window/FileHistoryMainTabViewControllerDelegate.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/FileHistoryFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace vantry;
using test::pumpMainUntil;
using test::S;

namespace {

File file(const QString& path) { return File::withPath(path); }

Delta delta(std::optional<QString> oldPath, std::optional<QString> newPath, DeltaType type) {
  return Delta(DeltaLite(oldPath ? std::optional(file(*oldPath)) : std::nullopt,
                         newPath ? std::optional(file(*newPath)) : std::nullopt, type),
               {}, S("digest"), false);
}

class FileHistoryWorkspaceRow : public test::FileHistoryFixture {
 protected:
  void openWindow() {
    document = openHistory();
    ASSERT_NE(document, nullptr);
    // The filter has found every earlier name.
    rows(*document);
    window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
    ASSERT_NE(window, nullptr);
    list = window->commitListViewController();
    ASSERT_NE(list, nullptr);
    tabs = window->mainTabViewController();
    ASSERT_NE(tabs, nullptr);
  }
  // The number of rows the list shows above the commits once it settled on
  // `expected`.
  bool settlesOn(int expected) const {
    return pumpMainUntil([&] {
      return document->commitListHeader().numberOfHeaderRows() == expected &&
             list->model()->announcedHeaderRows() == expected;
    });
  }
  void publish(std::vector<Delta> deltas) const {
    document->localChangesDiffManager()->setResult(
        std::make_shared<LocalChangesDiffResult>(std::move(deltas), root));
  }

  Keel2FileHistoryDocument* document = nullptr;
  Keel2BaseRepoWindow* window = nullptr;
  CommitListViewController* list = nullptr;
  MainTabViewController* tabs = nullptr;
};

}  // namespace

// The row stands above the history while the latest working-copy result
// changes the file under one of its names, by the new path or, without
// one, the old; several such changes still make one row.
TEST_F(FileHistoryWorkspaceRow, TheRowShowsOnlyWhileTheFileHasAWorkingCopyChange) {
  openWindow();
  // The working copy's own change, as the service reports it.
  ASSERT_TRUE(settlesOn(1));
  FileHistoryCommitListHeader& header = document->commitListHeader();
  EXPECT_EQ(header.changesetForHeaderRow(0),
            Changeset::localCombined(document->repositoryController()->repository()));
  EXPECT_EQ(header.changesetForHeaderRow(1), std::nullopt);
  EXPECT_EQ(header.heightOfHeaderRow(7), 51.0);

  struct Case {
    const char* name;
    std::vector<Delta> deltas;
    int rows;
  };
  // Each case changes the count, so that each is seen to arrive.
  const std::vector<Case> cases = {
      {"other files only", {delta(S("other.txt"), S("other.txt"), DeltaType::modified)}, 0},
      {"an earlier name as the new path",
       {delta(S("other.txt"), S("other.txt"), DeltaType::modified),
        delta(S("x.txt"), S("mid/a.txt"), DeltaType::renamed)},
       1},
      {"nothing", {}, 0},
      {"a deletion of the oldest name", {delta(S("old/a.txt"), std::nullopt, DeltaType::deleted)}, 1},
      {"the new path is another file's", {delta(S("src/a.txt"), S("elsewhere.txt"), DeltaType::renamed)}, 0},
      {"three changes of the file",
       {delta(S("src/a.txt"), S("src/a.txt"), DeltaType::modified),
        delta(S("mid/a.txt"), S("mid/a.txt"), DeltaType::modified),
        delta(std::nullopt, S("old/a.txt"), DeltaType::added)},
       1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    publish(test.deltas);
    EXPECT_TRUE(settlesOn(test.rows));
    if (test.rows == 0) {
      EXPECT_EQ(header.changesetForHeaderRow(0), std::nullopt);
    }
  }
}

// Refills of the list and a scroll back to the top hand it the row it
// already has, instead of another left hidden beside it.
TEST_F(FileHistoryWorkspaceRow, RefillsOfTheListKeepOneRow) {
  openWindow();
  ASSERT_TRUE(settlesOn(1));
  QWidget* viewport = list->tableView()->viewport();
  const auto workspaceRows = [&] { return viewport->findChildren<LocalChangesCellView*>(); };
  ASSERT_TRUE(pumpMainUntil([&] { return list->tableView()->rowView(0, false) != nullptr; }));
  const QList<LocalChangesCellView*> before = workspaceRows();
  ASSERT_EQ(before.size(), 1);

  for (int refill = 0; refill < 3; ++refill) list->reloadVisibleRows();
  list->refreshAndScrollToTop();
  ASSERT_TRUE(pumpMainUntil([&] { return list->tableView()->rowView(0, false) != nullptr; }));
  ASSERT_TRUE(test::pumpMainPastQueuedWork());
  EXPECT_EQ(workspaceRows(), before);
  EXPECT_EQ(list->tableView()->rowView(0, false), before.front());
  EXPECT_TRUE(before.front()->isVisible());
}

// Selecting the row shows the working copy's diff in the main tab and
// announces the file's names for it; selecting a commit shows its diff.
TEST_F(FileHistoryWorkspaceRow, SelectingTheRowShowsTheWorkingCopy) {
  openWindow();
  ASSERT_TRUE(settlesOn(1));
  auto* view = qobject_cast<LocalChangesCellView*>(list->tableView()->rowView(0, true));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->titleLabel()->text(), S("Workspace"));

  list->selectRows({0});
  EXPECT_TRUE(document->isShowingLocalChanges());
  EXPECT_EQ(document->diffContext(), DiffContext::workspace);
  ASSERT_TRUE(pumpMainUntil([&] {
    DiffTextContainerViewController* shown =
        FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs);
    return shown && tabs->selectedTabViewController() == shown;
  }));
  EXPECT_TRUE(pumpMainUntil([&] {
    return document->selectedRelativePaths().value(DiffContext::workspace) == document->filePaths();
  }));

  list->selectRows({1});
  EXPECT_FALSE(document->isShowingLocalChanges());
  EXPECT_EQ(document->diffContext(), DiffContext::commit);
  EXPECT_TRUE(pumpMainUntil([&] {
    return tabs->selectedTabViewController() ==
           static_cast<QObject*>(tabs->diffTextContainerViewController());
  }));
  // One working-copy tab, however often it was chosen.
  list->selectRows({0});
  EXPECT_TRUE(pumpMainUntil([&] {
    return tabs->selectedTabViewController() ==
           static_cast<QObject*>(FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs));
  }));
  // A single change after a quiet spell is chosen for as the mode it set.
  // The quiet spell: the throttle has let the commit through, and a timer as
  // long as its own, started after that, has fired, so it holds nothing.
  document->setSelectedChangesets({commitChangeset(*document, c6)});
  EXPECT_TRUE(pumpMainUntil([&] {
    return tabs->selectedTabViewController() ==
           static_cast<QObject*>(tabs->diffTextContainerViewController());
  }));
  ASSERT_TRUE(test::pumpMainPastTimer(Keel2FileHistoryDocument::kChangesetThrottle));
  document->setSelectedChangesets({Changeset::localCombined(document->repositoryController()->repository())});
  EXPECT_TRUE(pumpMainUntil([&] {
    return tabs->selectedTabViewController() ==
           static_cast<QObject*>(FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs));
  }));
  int containers = 0;
  for (int index = 0; index < tabs->tabCount(); ++index)
    if (auto* container = qobject_cast<DiffTextContainerViewController*>(tabs->tabViewController(index)))
      containers += container == FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs);
  EXPECT_EQ(containers, 1);
}

// The row is highlighted while it is selected in the focused history of
// the active window, and not once the focus moves on.
TEST_F(FileHistoryWorkspaceRow, TheRowIsHighlightedOnlyAsTheFocusedSelection) {
  openWindow();
  ASSERT_TRUE(settlesOn(1));
  const std::shared_ptr<LocalChangesCellModel> model = document->commitListHeader().model();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  list->tableView()->setFocus();
  ASSERT_TRUE(pumpMainUntil([&] { return window->isActiveWindow() && list->tableView()->hasFocus(); }));
  list->selectRows({1});
  EXPECT_TRUE(pumpMainUntil([&] { return !model->isHighlighted(); }));
  list->selectRows({0});
  EXPECT_TRUE(pumpMainUntil([&] { return model->isHighlighted(); }));
  auto* elsewhere = new QLineEdit(window);
  elsewhere->show();
  elsewhere->setFocus();
  EXPECT_TRUE(pumpMainUntil([&] { return !model->isHighlighted(); }));
}

namespace {

// The same history after merging "side" into main: the file is in conflict.
class FileHistoryInConflict : public FileHistoryWorkspaceRow {
 protected:
  void SetUp() override {
    FileHistoryWorkspaceRow::SetUp();
    git({S("checkout"), S("-q"), S("--"), S("src/a.txt")});
    int exitCode = 0;
    git({S("merge"), S("-q"), S("side")}, &exitCode);
    ASSERT_NE(exitCode, 0);
    ASSERT_TRUE(git({S("status"), S("--porcelain")}).contains(S("UU src/a.txt")));
  }
  QObject* choose() const {
    return tabs->delegate()->viewControllerToSelect(*tabs, tabs->diffTextContainerViewController());
  }
};

}  // namespace

// The first time the working copy is to show a conflicted file, the newest
// commit of its history is selected instead; from then on the working copy
// shows. Without a selected file, or for a file not in conflict, it shows
// at once.
TEST_F(FileHistoryInConflict, AConflictedFileFirstShowsItsNewestCommit) {
  openWindow();
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const QString newest = rows(*document).front();
  // The service's own answer first, so that it overwrites none of the
  // test's.
  ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager()->result() != nullptr; }));
  struct Case {
    const char* name;
    QStringList selectedInCommits;
    DeltaType type;
    bool redirects;
  };
  const std::vector<Case> cases = {
      {"nothing selected", {}, DeltaType::conflicted, false},
      {"the file is only modified", {S("src/a.txt")}, DeltaType::modified, false},
      {"the file is in conflict", {S("src/a.txt")}, DeltaType::conflicted, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto delegate = std::make_shared<FileHistoryMainTabViewControllerDelegate>();
    tabs->setDelegate(delegate);
    publish({delta(S("other.txt"), S("other.txt"), DeltaType::modified),
             delta(S("src/a.txt"), S("src/a.txt"), test.type)});
    // The list keeps a working-copy selection only while it shows the row.
    ASSERT_TRUE(settlesOn(1));
    document->setSelectedChangesets({Changeset::localCombined(repository)});
    // Set last, with no event in between: the commit diff of an earlier
    // selection picks its own file when it arrives.
    SelectedRelativePaths paths = document->selectedRelativePaths();
    paths[DiffContext::commit] = test.selectedInCommits;
    document->setSelectedRelativePaths(paths);
    QObject* proposal = tabs->diffTextContainerViewController();
    QObject* chosen = choose();
    EXPECT_TRUE(delegate->haveAppeared());
    if (test.redirects) {
      EXPECT_EQ(chosen, proposal);
      ASSERT_EQ(document->selectedChangesets().size(), 1u);
      EXPECT_EQ(document->selectedChangesets().front().commit()->oid().rawValue(), newest);
      EXPECT_FALSE(document->isShowingLocalChanges());
      // The check is made once: the working copy shows the next time.
      document->setSelectedChangesets({Changeset::localCombined(repository)});
      chosen = choose();
    }
    EXPECT_NE(chosen, proposal);
    EXPECT_EQ(chosen,
              static_cast<QObject*>(FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs)));
  }
}
