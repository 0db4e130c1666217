#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/documents/FileHistoryContextMenuItem.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "app/repository/ConflictListView.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/repository/WorkspaceCellView.h"
#include "app/shell/AppDelegate.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/document/WindowController.h"
#include "tests/App/AppRepositoryFixture.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/FileHistoryRows.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"

#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainUntil;

// The application's documents and delegate over a repository of three
// commits made by the test.
class RepositoryOpening : public AppRepositoryFixture {
 protected:
  void SetUp() override {
    AppRepositoryFixture::SetUp();
    for (const char* text : {"one\n", "two\n", "three\n"}) {
      write(QStringLiteral("a.txt"), text);
      commitAll(QString::fromUtf8(text).trimmed());
    }
  }

  // What `vantry open` hands the running application.
  void openThroughTheTool(const QString& path) {
    ASSERT_EQ(delegate->handleRequest(HandoffRequest{{path}, std::nullopt}).status, 0);
  }
  std::vector<VantryRepoDocument*> repositoryDocuments() const {
    std::vector<VantryRepoDocument*> found;
    for (const auto& document : fixture.controller->documents())
      if (auto* repository = qobject_cast<VantryRepoDocument*>(document.get())) found.push_back(repository);
    return found;
  }
  // The one repository document, once its window shows the fixture's
  // history; none if that does not come.
  VantryRepoDocument* documentWithItsHistory() {
    if (!pumpMainUntil([&] { return repositoryDocuments().size() == 1; })) return nullptr;
    VantryRepoDocument* document = repositoryDocuments().front();
    if (!windowOf(document) || !pumpMainUntil([&] { return historyRows(document) == 4; }, 30s))
      return nullptr;
    return document;
  }
  template <class Kind>
  Kind* onlyDocument() const {
    Kind* found = nullptr;
    int count = 0;
    for (const auto& document : fixture.controller->documents())
      if (auto* kind = qobject_cast<Kind*>(document.get())) found = kind, ++count;
    return count == 1 ? found : nullptr;
  }
  // git's own answer for the history of `file` through its renames, from
  // `revisions`.
  QStringList gitLogFollow(const QString& file, const QStringList& revisions = {}) {
    return git(QStringList{QStringLiteral("log"), QStringLiteral("--follow"), QStringLiteral("--format=%H")} +
               revisions + QStringList{QStringLiteral("--"), file})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // A merge of a branch that changed a.txt as the current branch did.
  void mergeInConflict() {
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(QStringLiteral("a.txt"), "theirs\n");
    commitAll(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("a.txt"), "ours\n");
    commitAll(QStringLiteral("ours"));
    int status = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}, &status);
    ASSERT_NE(status, 0);
  }
  static Keel2BaseRepoWindow* windowOf(VantryRepoDocument* document) {
    return qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  }
  // The Workspace row and the commits.
  static int historyRows(VantryRepoDocument* document) {
    const Keel2BaseRepoWindow* window = windowOf(document);
    const CommitListViewController* list = window ? window->commitListViewController() : nullptr;
    return list && list->model() ? list->model()->rowCount() : -1;
  }

  // For people to look at the window, in both appearances, when
  // VANTRY_GRAB_DIR names a folder.
  static void grabForPeople(QWidget& window, const QString& name) {
    const char* folder = std::getenv("VANTRY_GRAB_DIR");
    if (!folder) return;
    platform::ui::Appearance& appearance = platform::ui::Appearance::shared();
    const platform::ui::Appearance::Mode before = appearance.mode();
    for (const bool dark : {false, true}) {
      appearance.setMode(dark ? platform::ui::Appearance::Mode::dark : platform::ui::Appearance::Mode::light);
      ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
      window.grab().save(QStringLiteral("%1/%2-%3.png")
                             .arg(QString::fromLocal8Bit(folder), name,
                                  dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    appearance.setMode(before);
  }
};

TEST_F(RepositoryOpening, TheToolOpensTheRepositorysOneWindow) {
  openThroughTheTool(root);
  VantryRepoDocument* document = documentWithItsHistory();
  ASSERT_NE(document, nullptr);
  Keel2BaseRepoWindow* window = windowOf(document);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(fixture.controller->recentDocumentUrls().contains(QUrl::fromLocalFile(root)));
  // Two repositories' windows are told apart by their titles.
  EXPECT_EQ(window->windowTitle(), QFileInfo(root).fileName());
  grabForPeople(*window, QStringLiteral("repository"));

  // Again, once hidden: the same document's window comes back.
  window->hide();
  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return window->isVisible(); }));
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});
  EXPECT_EQ(document->windowControllers().size(), 1u);
}

// The rows on screen are filled again at every change of the work tree's
// status: the list keeps one Workspace row through them all, shown.
TEST_F(RepositoryOpening, RefillsOfTheHistoryKeepOneWorkspaceRow) {
  openThroughTheTool(root);
  VantryRepoDocument* document = documentWithItsHistory();
  ASSERT_NE(document, nullptr);
  Keel2BaseRepoWindow* window = windowOf(document);
  CommitListViewController* list = window->commitListViewController();
  QWidget* viewport = list->tableView()->viewport();
  const auto workspaceRows = [&] { return viewport->findChildren<WorkspaceCellView*>(); };
  ASSERT_TRUE(pumpMainUntil([&] { return list->tableView()->rowView(0, false) != nullptr; }));
  const QList<WorkspaceCellView*> before = workspaceRows();
  ASSERT_EQ(before.size(), 1);

  for (int refill = 0; refill < 3; ++refill) list->reloadVisibleRows();
  write(QStringLiteral("a.txt"), "changed\n");
  document->repositoryController()->status()->scheduleUpdate();
  list->refreshAndScrollToTop();
  ASSERT_TRUE(pumpMainUntil([&] { return before.front()->count() == 1; }));
  ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
  EXPECT_EQ(workspaceRows(), before);
  EXPECT_EQ(list->tableView()->rowView(0, false), before.front());
  EXPECT_TRUE(before.front()->isVisible());
}

// During a merge in conflict the main tab shows the conflict list, one row
// a conflicted file.
TEST_F(RepositoryOpening, AMergeInConflictShowsItsConflictList) {
  ASSERT_NO_FATAL_FAILURE(mergeInConflict());

  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
  VantryRepoDocument* document = repositoryDocuments().front();
  Keel2BaseRepoWindow* window = windowOf(document);
  ASSERT_NE(window, nullptr);
  const auto conflictList = [&]() -> ConflictListView* {
    MainTabViewController* tabs = window->mainTabViewController();
    return tabs ? qobject_cast<ConflictListView*>(tabs->selectedTabViewController()) : nullptr;
  };
  ASSERT_TRUE(pumpMainUntil([&] { return conflictList() && conflictList()->rows().size() == 1; }, 30s));
  EXPECT_EQ(document->state().numberOfConflicts, 1);
  grabForPeople(*window, QStringLiteral("repository-conflicts"));
}

// A file's context menu in the window `vantry open` showed opens the
// file's history through the application, renames followed as git does.
TEST_F(RepositoryOpening, AFilesContextMenuOpensItsHistoryThroughItsRenames) {
  git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
  commitAll(QStringLiteral("rename"));
  write(QStringLiteral("b.txt"), "four\n");
  commitAll(QStringLiteral("four"));
  ASSERT_EQ(&platform::ui::DocumentController::shared(), fixture.controller.get())
      << "the application's controller is the one windows open through";

  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
  VantryRepoDocument* document = repositoryDocuments().front();
  ASSERT_TRUE(pumpMainUntil([&] { return historyRows(document) == 6; }, 30s));
  const std::unique_ptr<QMenu> menu = document->fileContextMenu({QStringLiteral("b.txt")});
  ASSERT_NE(menu, nullptr);
  auto* item = menu->findChild<FileHistoryContextMenuItem*>();
  ASSERT_NE(item, nullptr);
  item->trigger();

  Keel2FileHistoryDocument* history = nullptr;
  ASSERT_TRUE(pumpMainUntil(
      [&] { return (history = onlyDocument<Keel2FileHistoryDocument>()) && history->selectedSourceItem(); },
      30s));
  EXPECT_EQ(history->fileUrl(), QUrl::fromLocalFile(path(QStringLiteral("b.txt"))));
  EXPECT_EQ(vantry::test::historyRowIds(*history), gitLogFollow(QStringLiteral("b.txt")));
  EXPECT_EQ(vantry::test::historyRowIds(*history).size(), 5);
}

// The merge window a merge link opens has a file-history button that
// opens the merged file's history through the application.
TEST_F(RepositoryOpening, TheMergeWindowsFileHistoryButtonOpensTheFilesHistory) {
  ASSERT_NO_FATAL_FAILURE(mergeInConflict());
  ASSERT_EQ(&platform::ui::DocumentController::shared(), fixture.controller.get())
      << "the application's controller is the one windows open through";
  const std::optional<QUrl> link = mergeLink(path(QStringLiteral("a.txt")), root);
  ASSERT_TRUE(link);
  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{}, *link}).status, 0);

  QToolButton* button = nullptr;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        const Keel2MergeDocument* merge = onlyDocument<Keel2MergeDocument>();
        const std::vector<platform::ui::WindowController*> windows =
            merge ? merge->windowControllers() : std::vector<platform::ui::WindowController*>{};
        if (windows.empty() || !windows.front()->window() || !windows.front()->window()->isVisible())
          return false;
        for (QToolButton* candidate : windows.front()->window()->findChildren<QToolButton*>())
          if (candidate->toolTip() == QLatin1String("Show file history")) button = candidate;
        return button != nullptr;
      },
      30s));
  button->click();

  Keel2FileHistoryDocument* history = nullptr;
  ASSERT_TRUE(pumpMainUntil(
      [&] { return (history = onlyDocument<Keel2FileHistoryDocument>()) && history->selectedSourceItem(); },
      30s));
  EXPECT_EQ(history->fileUrl(), QUrl::fromLocalFile(path(QStringLiteral("a.txt"))));
  // During a merge the history is both sides' (commits made within one
  // second may come in either order).
  QStringList rows = vantry::test::historyRowIds(*history);
  QStringList expected = gitLogFollow(QStringLiteral("a.txt"),
                                      QStringList{QStringLiteral("ORIG_HEAD"), QStringLiteral("MERGE_HEAD")});
  rows.sort();
  expected.sort();
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rows.size(), 5);
}

TEST_F(RepositoryOpening, TheRepositoryButtonOfAnotherWindowOpensOrBringsItForward) {
  const std::optional<QUrl> link = diffLink(root, QStringLiteral("HEAD~1"), QStringLiteral("HEAD"), {});
  ASSERT_TRUE(link);
  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{}, *link}).status, 0);
  Keel2DiffDocument* diff = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] {
    for (const auto& document : fixture.controller->documents())
      if (auto* found = qobject_cast<Keel2DiffDocument*>(document.get())) diff = found;
    return diff != nullptr;
  }));
  EXPECT_TRUE(repositoryDocuments().empty());

  // The command travels to the document as the toolbar's button sends it.
  ASSERT_TRUE(diff->handles(Keel2BaseDocument::kOpenRepositoryDocumentCommand));
  diff->perform({Keel2BaseDocument::kOpenRepositoryDocumentCommand, {}, {}});
  VantryRepoDocument* document = documentWithItsHistory();
  ASSERT_NE(document, nullptr);

  windowOf(document)->hide();
  diff->perform({Keel2BaseDocument::kOpenRepositoryDocumentCommand, {}, {}});
  ASSERT_TRUE(pumpMainUntil([&] { return windowOf(document)->isVisible(); }));
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});

  // The folder the tool names afterwards is that same repository: its
  // window comes back, and no second document opens.
  windowOf(document)->hide();
  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return windowOf(document)->isVisible(); }));
  ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});
}

}  // namespace
}  // namespace vantry::app::test
