#include "GitCore/repository/CommitFilter.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "handoff/HistoryMetaData.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"

#include <QWidgetAction>

#include <algorithm>
#include "tests/Keel2Kit/FileHistoryFixture.h"

using namespace vantry;
using test::pumpMainUntil;
using test::S;

namespace {

class FileHistoryDocumentTest : public test::FileHistoryFixture {
 protected:
  static const CommitFilter* filter(const Keel2FileHistoryDocument& document) {
    const std::optional<SelectedSourceItem> item = document.selectedSourceItem();
    const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
    return search ? search->filter.get() : nullptr;
  }
};

}  // namespace

// A history link and a folder holding a history request open the same
// kind of document, on the followed file; the second request finds the
// document the first opened.
TEST_F(FileHistoryDocumentTest, AHistoryLinkAndAHistoryFolderOpenTheFileHistory) {
  const HistoryMetaData request = HistoryMetaData::create(root, path(S("src/a.txt")));
  struct Case {
    const char* name;
    QUrl url;
    bool alreadyOpen;
  };
  const std::vector<Case> cases = {
      {"link", *historyLink(path(S("src/a.txt")), root), false},
      {"folder", QUrl::fromLocalFile(request.path()), true},
  };
  Keel2FileHistoryDocument* first = nullptr;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    bool alreadyOpen = false;
    Keel2FileHistoryDocument* document = open(test.url, &alreadyOpen);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(alreadyOpen, test.alreadyOpen);
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(path(S("src/a.txt"))));
    EXPECT_EQ(document->repositoryURL(), QUrl::fromLocalFile(root));
    EXPECT_FALSE(document->includeTrackedBranchInSource());
    if (!first) first = document;
    EXPECT_EQ(document, first);
  }
  EXPECT_EQ(controller.documents().size(), 1u);
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(first->repositoryWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->windowTitle().endsWith(S("File History"))) << window->windowTitle().toStdString();
}

// The history holds every commit that changed the file under any of its
// names, on every branch, each once and newest first; the filter lists each
// earlier name once.
TEST_F(FileHistoryDocumentTest, TheHistoryFollowsTheFileAcrossItsRenames) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(rows(*document), (QStringList{c6, c5, s1, c3, c2, c1}));
  ASSERT_NE(filter(*document), nullptr);
  EXPECT_TRUE(filter(*document)->source() == Source::allBranchesAndTags());
  EXPECT_EQ(document->filePaths(), (QStringList{S("src/a.txt"), S("mid/a.txt"), S("old/a.txt")}));

  // A name announced again, and one not known yet, are added only once.
  CommitFilter::postRenamedFiles({S("mid/a.txt"), S("gone/a.txt"), S("gone/a.txt")},
                                 document->repositoryController()->repository());
  EXPECT_TRUE(pumpMainUntil([&] { return document->filePaths().size() == 4; }));
  EXPECT_EQ(document->filePaths(),
            (QStringList{S("src/a.txt"), S("mid/a.txt"), S("old/a.txt"), S("gone/a.txt")}));
}

// The history's spinner row rests once the filter has walked the whole
// history; choosing a commit of it then narrows the commit's diff to the
// file under its names: the commit that added the file also added
// other.txt, which the diff leaves out.
TEST_F(FileHistoryDocumentTest, TheSpinnerRowRestsOnceTheWalkEndsAndACommitShowsTheFile) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  ASSERT_NE(window, nullptr);
  window->resize(900, 800);
  CommitListViewController* list = window->commitListViewController();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rows(*document).size(), 6);
  CommitListModel* model = list->model();
  ASSERT_TRUE(model->announcesSpinnerRow());
  // The Workspace row may come meanwhile: the spinner row is the last.
  EXPECT_TRUE(pumpMainUntil(
      [&] { return list->tableView()->rowView(model->rowCount() - 1, true) && !list->isSpinnerBusy(); }));

  const int first = model->announcedHeaderRows() + model->announcedListRows() - 1;
  list->selectRows({first});
  ASSERT_EQ(document->selectedChangesets(), std::vector{commitChangeset(*document, c1)});
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), document->filePaths());
  const auto* diff =
      qobject_cast<CommitDiffTextViewController*>(window->mainTabViewController()->diffTextViewController());
  ASSERT_NE(diff, nullptr);
  const auto shownFiles = [&] {
    QStringList paths;
    if (const std::shared_ptr<DiffTextController>& text = diff->diffTextController())
      for (const Delta& delta : text->representedDeltas()) paths << delta.lite().displayPath();
    return paths;
  };
  EXPECT_TRUE(pumpMainUntil(
      [&] {
        const std::shared_ptr<DiffTextController>& text = diff->diffTextController();
        return diff->commit() && diff->commit()->oid().rawValue() == c1 && text && !text->isUpdating() &&
               shownFiles() == QStringList{S("old/a.txt")};
      },
      std::chrono::seconds(30)))
      << shownFiles().join(S(", ")).toStdString();
}

// Whatever the history is asked to show becomes the file's filter over that
// item's source, starting again from the file's own path; a plain search is
// kept as it is.
TEST_F(FileHistoryDocumentTest, EverySourceItemBecomesTheFilesFilter) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  rows(*document);
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const QList<Branch> branches = repository->localBranches();
  const auto found =
      std::ranges::find_if(branches, [](const Branch& branch) { return branch.name() == S("main"); });
  ASSERT_NE(found, branches.end());
  const Branch main = *found;

  document->setSelectedSourceItem(SelectedSourceItem(main));
  ASSERT_NE(filter(*document), nullptr);
  EXPECT_TRUE(filter(*document)->source() == SelectedSourceItem(main).source(repository, false));
  EXPECT_EQ(filter(*document)->paths().front(), S("src/a.txt"));
  EXPECT_EQ(rows(*document), (QStringList{c6, c5, c3, c2, c1}));

  document->setSelectedSourceItem(std::nullopt);
  ASSERT_NE(filter(*document), nullptr);
  EXPECT_TRUE(filter(*document)->source() == Source::allBranchesAndTags());

  document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{}));
  EXPECT_EQ(filter(*document), nullptr);
  EXPECT_EQ(document->filePaths(), QStringList{S("src/a.txt")});
}

// Choosing again the source the history walks (as the branch pop-up does
// when it first fills) keeps that walk, so the earlier names it found stay
// the ones the window follows.
TEST_F(FileHistoryDocumentTest, ChoosingTheWalkedSourceAgainKeepsTheEarlierNames) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(rows(*document).size(), 6);
  const QStringList followed{S("src/a.txt"), S("mid/a.txt"), S("old/a.txt")};
  ASSERT_EQ(document->filePaths(), followed);
  struct Case {
    const char* name;
    std::optional<SelectedSourceItem> item;
  };
  const std::vector<Case> cases = {
      {"the pop-up's first entry", SelectedSourceItem(SelectedSourceItem::None{})},
      {"nothing", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const CommitFilter* before = filter(*document);
    document->setSelectedSourceItem(test.item);
    ASSERT_NE(filter(*document), nullptr);
    EXPECT_NE(filter(*document), before);
    EXPECT_EQ(document->filePaths(), followed);
    // Equal to the filter the list walks, which it therefore keeps.
    ASSERT_NE(document->commitList()->filter(), nullptr);
    EXPECT_TRUE(*filter(*document) == *document->commitList()->filter());
  }
}

// The paths a document follows before it has a filter: none without a
// file, one empty path outside every repository.
TEST_F(FileHistoryDocumentTest, WithoutAFilterTheFileItselfIsFollowed) {
  QTemporaryDir outside;
  struct Case {
    const char* name;
    QUrl file;
    QStringList paths;
  };
  const std::vector<Case> cases = {
      {"no file", QUrl(), {}},
      {"outside every repository", QUrl::fromLocalFile(outside.filePath(S("x.txt"))), {QString()}},
      {"in the repository", QUrl::fromLocalFile(path(S("src/a.txt"))), {S("src/a.txt")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto document = std::make_shared<Keel2FileHistoryDocument>();
    document->setFileUrl(test.file);
    EXPECT_EQ(document->filePaths(), test.paths);
  }
}

// One working-copy changeset switches the window to the working copy; any
// other selection, a working-copy row among several included, back to
// commits. In the working copy the info pane shows its placeholder while
// nothing changed and the inspector is asked to update.
TEST_F(FileHistoryDocumentTest, SelectingTheWorkingCopySwitchesModes) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  // A new window shows commits.
  EXPECT_FALSE(document->isShowingLocalChanges());
  EXPECT_EQ(document->diffContext(), DiffContext::commit);
  rows(*document);
  // The list keeps only selections it shows: the working copy's needs its
  // row.
  ASSERT_TRUE(pumpMainUntil([&] { return document->commitListHeader().numberOfHeaderRows() == 1; }));
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();

  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    bool workingCopy;
  };
  const std::vector<Case> cases = {
      {"the working copy", {Changeset::localCombined(repository)}, true},
      {"the working copy and a commit",
       {Changeset::localCombined(repository), commitChangeset(*document, c6)},
       false},
      {"a commit", {commitChangeset(*document, c5)}, false},
      {"nothing", {}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    document->setSelectedChangesets(test.selection);
    EXPECT_EQ(document->isShowingLocalChanges(), test.workingCopy);
    EXPECT_EQ(document->diffContext(), test.workingCopy ? DiffContext::workspace : DiffContext::commit);
  }

  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  InfoTabViewController* info = window->infoTabViewController();
  ASSERT_NE(info, nullptr);
  int updates = 0;
  const platform::Subscription counting = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate, document,
      [&](const platform::Notification&) {
        // A commit's diff arriving asks for an update too, in commits.
        if (document->diffContext() == DiffContext::workspace) ++updates;
      });
  // The updates go through the main queue: once work queued after them ran,
  // they have run.
  const auto flush = [] {
    bool flushed = false;
    platform::DispatchQueue::main().async([&] { flushed = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return flushed; }));
  };
  // The service's own answer first, so that a late one is not counted as
  // the commit selection's.
  ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager()->result() != nullptr; }));
  flush();
  EXPECT_FALSE(info->commitInspectorViewController()->isViewLoaded())
      << "the collapsed pane builds no inspector for the selections";
  // What the pane shows, it shows once open.
  qobject_cast<Keel2BaseRepoWindowController*>(document->windowControllers().front())->showInfo();
  info->setCurrentIndex(-1);
  document->setSelectedChangesets({Changeset::localCombined(repository)});
  // Without working-copy changes the list soon drops the Workspace row and
  // with it the selection, so the placeholder is caught as it shows.
  bool placeholderShown = false;
  const QMetaObject::Connection watching =
      QObject::connect(info, &QStackedWidget::currentChanged, info, [&](int index) {
        if (index == info->placeholderIndex()) placeholderShown = true;
      });
  document->localChangesDiffManager()->setResult(
      std::make_shared<LocalChangesDiffResult>(std::vector<Delta>(), root));
  EXPECT_TRUE(pumpMainUntil([&] { return placeholderShown && updates > 0; }));
  QObject::disconnect(watching);
  // The dropped selection switches the window back to commits a turn
  // later; a working-copy answer before that would be counted below.
  EXPECT_TRUE(pumpMainUntil([&] { return document->diffContext() == DiffContext::commit; }));
  flush();

  updates = 0;
  document->setSelectedChangesets({commitChangeset(*document, c5)});
  flush();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(info->currentWidget(), info->commitInspectorViewController()->view());
  EXPECT_TRUE(info->commitInspectorViewController()->includeFileList());
}

// A new window makes no comparison tab; two selected commits make it and
// show it, with the change summary counting its changes.
TEST_F(FileHistoryDocumentTest, TwoSelectedCommitsMakeTheComparisonTab) {
  Keel2FileHistoryDocument* document = openHistory();
  ASSERT_NE(document, nullptr);
  auto* windowController =
      qobject_cast<Keel2BaseRepoWindowController*>(document->windowControllers().front());
  ASSERT_NE(windowController, nullptr);
  ASSERT_TRUE(rows(*document).contains(c5));
  MainTabViewController* tabs = windowController->mainTabViewController();
  EXPECT_EQ(windowController->window()->findChild<DiffToolViewController*>(), nullptr);

  document->setSelectedChangesets({commitChangeset(*document, c6), commitChangeset(*document, c5)});
  ASSERT_TRUE(pumpMainUntil([&] {
    return tabs->diffToolViewController() &&
           tabs->selectedTabViewController() == tabs->diffToolViewController();
  }));
  const auto* place =
      qobject_cast<QWidgetAction*>(windowController->shownToolbarItem(ChangeSummaryToolbarItem::kIdentifier));
  const auto* summary = place ? qobject_cast<ChangeSummaryToolbarItem*>(place->defaultWidget()) : nullptr;
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(pumpMainUntil([&] { return summary->summary().changeCount == 1; }, std::chrono::seconds(30)));
}
