#include "GitKit/difftext/HeaderView.h"
#include "GitKit/diffview/DiffTextContainerView.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "Keel2Kit/documents/FileHistoryContextMenuItem.h"
#include "Keel2Kit/window/FileHistoryMainTabViewControllerDelegate.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "tests/Keel2Kit/FileHistoryFixture.h"

#include <QMenu>

using namespace vantry;
using test::pumpMainUntil;
using test::S;

namespace {

class FileContextMenuTest : public test::FileHistoryFixture {
 protected:
  static FileHistoryContextMenuItem* item(const QMenu& menu) {
    const QList<QAction*> actions = menu.actions();
    return actions.size() == 1 ? qobject_cast<FileHistoryContextMenuItem*>(actions.front()) : nullptr;
  }
  // The header over `path` among the headers of `container`'s diff, once
  // the diff shows it.
  static HeaderView* header(QWidget* container, const QString& path) {
    HeaderView* found = nullptr;
    pumpMainUntil(
        [&] {
          for (HeaderView* candidate : container->findChildren<HeaderView*>()) {
            const LiteDelta* delta = candidate->delta();
            if (delta && delta->newFile && delta->newFile->path == path && !candidate->isFloating())
              found = candidate;
          }
          return found != nullptr;
        },
        std::chrono::seconds(120));
    return found;
  }
};

}  // namespace

// One path gets the menu titled with it, offering its history as a link to
// the file in its repository; no path, or several, get no menu.
TEST_F(FileContextMenuTest, OnlyOneFileGetsTheHistoryMenu) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  struct Case {
    const char* name;
    QStringList paths;
    bool menu;
  };
  const std::vector<Case> cases = {
      {"no file", {}, false},
      {"two files", {S("src/a.txt"), S("other.txt")}, false},
      {"one file", {S("other.txt")}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::unique_ptr<QMenu> menu = document->fileContextMenu(test.paths);
    ASSERT_EQ(menu != nullptr, test.menu);
    if (!menu) continue;
    EXPECT_EQ(menu->title(), test.paths.front());
    FileHistoryContextMenuItem* history = item(*menu);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->text(), S("Show File History"));
    EXPECT_EQ(history->relativePaths(), test.paths);
    EXPECT_EQ(history->repositoryURL(), document->repositoryController()->repository()->url());
    EXPECT_EQ(history->historyLinks(), QList<QUrl>{*historyLink(path(S("other.txt")), root)});
  }
}

// The link the item opens is the file's history, as the document
// controller opens it.
TEST_F(FileContextMenuTest, TheItemsLinkOpensTheFilesHistory) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  const std::unique_ptr<QMenu> menu = document->fileContextMenu({S("other.txt")});
  ASSERT_NE(item(*menu), nullptr);
  const QList<QUrl> links = item(*menu)->historyLinks();
  ASSERT_EQ(links.size(), 1);
  Keel2FileHistoryDocument* other = open(links.front());
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, document);
  EXPECT_EQ(other->fileUrl(), QUrl::fromLocalFile(path(S("other.txt"))));
  EXPECT_EQ(other->filePaths(), QStringList{S("other.txt")});
}

// The file header of a commit's diff and of the working copy's diff give
// the same menu.
TEST_F(FileContextMenuTest, BothDiffsFileHeadersOfferTheFilesHistory) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  rows(*document);
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  MainTabViewController* tabs = window->mainTabViewController();
  // A header is checked while it shows: the diff it is in goes on
  // changing.
  const auto offersTheFilesHistory = [](HeaderView* shown) {
    ASSERT_NE(shown, nullptr);
    const std::unique_ptr<QMenu> menu = shown->fileContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), S("src/a.txt"));
    ASSERT_NE(item(*menu), nullptr);
    EXPECT_EQ(item(*menu)->relativePaths(), QStringList{S("src/a.txt")});
  };
  document->setSelectedChangesets({commitChangeset(*document, c6)});
  {
    SCOPED_TRACE("commit");
    offersTheFilesHistory(header(tabs->diffTextContainerViewController()->view(), S("src/a.txt")));
  }
  document->setSelectedChangesets({Changeset::localCombined(document->repositoryController()->repository())});
  ASSERT_TRUE(
      pumpMainUntil([&] { return FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs); }));
  {
    SCOPED_TRACE("working copy");
    offersTheFilesHistory(header(
        FileHistoryMainTabViewControllerDelegate::localChangesContainer(*tabs)->view(), S("src/a.txt")));
  }
}
