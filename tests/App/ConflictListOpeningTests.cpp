#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "app/repository/ConflictListHeaderView.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListRow.h"
#include "app/repository/ConflictListView.h"
#include "app/repository/StateSummaryView.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/AppDelegate.h"
#include "tests/App/AppRepositoryFixture.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainUntil;

// The application's documents and delegate over a merge in which many
// files conflict, opened as `vantry open` opens a folder.
class ConflictListOpening : public AppRepositoryFixture {
 protected:
  static QString fileName(int index) { return QStringLiteral("dir%1/file%2.txt").arg(index % 10).arg(index); }

  // Each of `count` files changed on both branches in the same line.
  void mergeWithConflicts(int count) {
    const auto writeAll = [&](const char* side) {
      for (int i = 0; i < count; ++i) write(fileName(i), QByteArray("first\n") + side + "\nlast\n");
    };
    writeAll("base");
    commitAll(QStringLiteral("base"));
    git({QStringLiteral("branch"), QStringLiteral("other")});
    writeAll("ours");
    commitAll(QStringLiteral("ours"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("other")});
    writeAll("theirs");
    commitAll(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    int status = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}, &status);
    ASSERT_NE(status, 0);
  }

  VantryRepoDocument* onlyRepositoryDocument() const {
    VantryRepoDocument* found = nullptr;
    int count = 0;
    for (const auto& document : fixture.controller->documents())
      if (auto* repository = qobject_cast<VantryRepoDocument*>(document.get())) found = repository, ++count;
    return count == 1 ? found : nullptr;
  }

  static ConflictListView* conflictListOf(VantryRepoDocument* document) {
    auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
    MainTabViewController* tabs = window ? window->mainTabViewController() : nullptr;
    return tabs ? qobject_cast<ConflictListView*>(tabs->selectedTabViewController()) : nullptr;
  }
};

// A merge with hundreds of conflicted files opens to its whole list, in
// display order, while the window also follows the working copy.
TEST_F(ConflictListOpening, AMergeWithHundredsOfConflictsListsEveryFile) {
  constexpr int kConflicts = 300;
  ASSERT_NO_FATAL_FAILURE(mergeWithConflicts(kConflicts));

  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
  VantryRepoDocument* document = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] { return (document = onlyRepositoryDocument()) != nullptr; }));
  ConflictListView* list = nullptr;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        list = conflictListOf(document);
        return list && list->content() == ConflictListView::Content::conflicts &&
               list->list()->count() == kConflicts;
      },
      60s));
  EXPECT_EQ(document->state().numberOfConflicts, kConflicts);
  const QList<ConflictedFileSelectionState> listed = document->conflictListModel()->selectionStates();
  ASSERT_EQ(listed.size(), kConflicts);
  EXPECT_EQ(listed.front().relativePath, fileName(0));
  EXPECT_EQ(listed.back().relativePath, fileName(kConflicts - 1));
  ASSERT_FALSE(list->rows().empty());
  EXPECT_EQ(list->rows().front()->record().relativePath, fileName(0));

  // The last file's card is there once the list is scrolled to its end.
  list->list()->scrollToBottom();
  ASSERT_TRUE(pumpMainUntil([&] {
    const std::vector<ConflictListRow*> made = list->rows();
    return made.back()->record().relativePath == fileName(kConflicts - 1) && made.back()->isVisible();
  }));
}

// A merge that stopped before its commit with nothing in conflict lists no
// file, and the window still says what the repository is in the middle of.
TEST_F(ConflictListOpening, AMergeWithoutConflictsStillSaysItIsMerging) {
  write(QStringLiteral("a.txt"), "a\n");
  write(QStringLiteral("b.txt"), "b\n");
  commitAll(QStringLiteral("base"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
  write(QStringLiteral("b.txt"), "theirs\n");
  commitAll(QStringLiteral("theirs"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  write(QStringLiteral("a.txt"), "ours\n");
  commitAll(QStringLiteral("ours"));
  git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
       QStringLiteral("--no-commit"), QStringLiteral("other")});

  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
  VantryRepoDocument* document = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] { return (document = onlyRepositoryDocument()) != nullptr; }));
  // Nothing conflicts, so the window opens at the history's head: the user
  // goes to the Workspace row.
  ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  document->showWorkspace();
  ConflictListView* list = nullptr;
  const QString merging = QStringLiteral("Merging other into main");
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        list = conflictListOf(document);
        return list && list->stateSummary()->isVisible() && list->stateSummary()->label()->text() == merging;
      },
      30s));
  EXPECT_FALSE(list->header()->isVisible());
  EXPECT_EQ(list->list()->count(), 0);

  // Committed, the repository is in the middle of nothing and the line goes.
  git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--no-edit")});
  document->refresh(RefreshTrigger::manual, RefreshContext::manual);
  EXPECT_TRUE(pumpMainUntil([&] { return !list->stateSummary()->isVisible(); }, 30s));
}

}  // namespace
}  // namespace vantry::app::test
