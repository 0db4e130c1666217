#include "GitCore/git/Branch.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitCore/repository/SelectedSourceItem.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/avatars/AvatarImage.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "GitKit/historyview/list/CommitListDragSessionTracker.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/list/CommitListViewControllerDelegate.h"
#include "GitKit/historyview/list/CompareTwoCommitsTip.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "platform/AttributedString.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/HistoryListFixture.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/GitKit/SilentTransport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace vantry;
using namespace vantry::test;

namespace {

class RecordingOwner : public CommitListViewControllerDelegate, public CommitListDragSessionTracker {
 public:
  bool isEmpty() const override { return empty; }
  std::optional<QString> emptyMessage() const override { return QStringLiteral("No Commits"); }
  void doubleClickedCommit(const QString& sha) override { doubleClicked.append(sha); }
  void rightClickedCommits(const QList<QString>& shas, const QPoint&, QWidget* view) override {
    rightClicked = shas;
    anchor = view;
  }
  const std::optional<CommitListDragSession>& commitListDragSession() const override { return session; }
  void setCommitListDragSession(std::optional<CommitListDragSession> value) override {
    session = std::move(value);
  }

  bool empty = false;
  QList<QString> doubleClicked;
  QList<QString> rightClicked;
  QWidget* anchor = nullptr;
  std::optional<CommitListDragSession> session;
};

}  // namespace

// A history list in a repository window of the document, shown offscreen.
class CommitListViewControllerTest : public HistoryListTest {
 protected:
  void open(int commits, int rows, int headerRows = 0) {
    document = openHistory(commits, rows);
    makeWindow(headerRows);
  }
  void makeWindow(int headerRows) {
    repository = document->repositoryController()->repository();
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    for (int i = 0; i < headerRows; ++i) headers.changesets.push_back(Changeset::localCombined(repository));
    controller = new CommitListViewController(window);
    controller->setDelegate(&owner);
    controller->setDragSessionDelegate(&owner);
    if (headerRows) controller->setHeaderDelegate(&headers);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    window->resize(420, 600);
  }
  // The delegates go before the document and its windows do.
  void TearDown() override {
    if (controller) {
      controller->setDelegate(nullptr);
      controller->setDragSessionDelegate(nullptr);
      controller->setHeaderDelegate(nullptr);
    }
    results.reset();
    HistoryListTest::TearDown();
  }
  void show() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(pumpMainUntil([&] { return !controller->tableView()->rowViews().isEmpty(); }));
  }
  // The ids of the `count` commits shown from `first` on.
  std::vector<OID> shownCommits(int first, int count) const {
    std::vector<OID> oids;
    for (int i = 0; i < count; ++i) oids.push_back(rowChangeset(first + i).commit()->oid());
    return oids;
  }
  // Makes the list a search's, answered once it shows the search's spinner
  // row and no result yet. A history being walked anew shows a spinner row
  // and no row too, so the search's list must be the one shown.
  void startSearch() {
    document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{nullptr}));
    const std::shared_ptr<CommitListFacade> facade = document->commitList();
    results = facade->searchResultsCommitList();
    CommitListModel* model = controller->model();
    ASSERT_TRUE(pumpMainUntil([&] {
      return facade->currentCommitList() == results && model->announcesSpinnerRow() &&
             model->announcedListRows() == 0;
    }));
  }
  // The rows as they stay: the status's first state, which walks the
  // history anew unless a load has taken it in, taken in by a walk that
  // has reached its end, and the branches that the rows' chips name read
  // from it. A test that compares the rows at two moments starts from here,
  // so that neither lays the rows out anew in between.
  void settle() {
    const std::shared_ptr<RepositoryController> repositoryController = document->repositoryController();
    const std::shared_ptr<RepositoryStatus>& status = repositoryController->status();
    ASSERT_TRUE(pumpMainUntil([&] { return status->state().dotGitURL.has_value(); }));
    const std::shared_ptr<SourcedCommitList> history = document->commitList()->commitList();
    const std::shared_ptr<GrowingCommitRowItemList> before = history->commitRowItems();
    history->load(history->source(), true);
    CommitListModel* model = controller->model();
    ASSERT_TRUE(pumpMainUntil([&] {
      return history->commitRowItems() != before && model->rows().holdsAllRows() &&
             model->rowCount() == model->rows().numberOfRows() &&
             !repositoryController->referenceManager()->state().localBranches.isEmpty();
    }));
  }
  CommitListTableView* table() const { return controller->tableView(); }
  Changeset rowChangeset(int row) const { return *controller->changeset(row); }
  // The last row shows the history's root commit, on screen.
  bool showsFirstCommit() const {
    const int last = controller->model()->rowCount() - 1;
    const std::optional<Changeset> changeset = controller->changeset(last);
    if (!changeset || !changeset->isCommitOrStash() || changeset->commit()->parentCount() != 0) return false;
    const QRect rect = table()->visualRect(controller->model()->index(last, 0));
    return rect.isValid() && table()->viewport()->rect().contains(rect.center());
  }
  QPoint rowCentre(int row) const { return table()->visualRect(controller->model()->index(row, 0)).center(); }

  std::shared_ptr<RepositoryDocument> document;
  std::shared_ptr<Repository> repository;
  RepositoryWindow* window = nullptr;
  CommitListViewController* controller = nullptr;
  std::shared_ptr<SearchResultsCommitList> results;
  FakeHeaderDelegate headers;
  RecordingOwner owner;
};

TEST_F(CommitListViewControllerTest, TheModelStaysSoundWhileTheListGrowsToItsEnd) {
  open(300, 1, 1);
  QAbstractItemModelTester tester(controller->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  std::vector<std::pair<int, int>> inserted;
  QObject::connect(controller->model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
  show();
  // 300 commits on main, 30 merged side commits and one on topic; they all
  // come without the list being scrolled, also when the status's first
  // state walks the history anew meanwhile.
  const int total = 331;
  ASSERT_TRUE(pumpMainUntil([&] {
    return controller->model()->rowCount() == 1 + total && controller->model()->rows().holdsAllRows();
  }));
  EXPECT_EQ(table()->verticalScrollBar()->value(), 0);
  // Each batch came after the work-tree row and the rows before it. A walk
  // that is done before the list is first shown brings its rows in the
  // list's reset, with no batch.
  if (!inserted.empty()) {
    EXPECT_EQ(inserted.back().second, total);
  }
  for (size_t k = 1; k < inserted.size(); ++k) {
    if (inserted[k].first != 1) {
      EXPECT_EQ(inserted[k].first, inserted[k - 1].second + 1);
    }
  }
  // Only the rows on screen have views.
  EXPECT_LT(table()->rowViews().size(), 20);
  EXPECT_EQ(controller->changeset(0), Changeset::localCombined(repository));
}

// End, the scroll bar dragged to its bottom and Page Down after Page Down
// all reach the history's first commit, also when they come while the walk
// still brings rows.
TEST_F(CommitListViewControllerTest, EndTheScrollBarAndPageDownReachTheFirstCommit) {
  struct Case {
    const char* name;
    std::function<void()> go;
    bool selects;
  };
  const auto pageDown = [this] {
    CommitListModel* model = controller->model();
    controller->selectRows({0});
    const auto atEnd = [&] {
      return showsFirstCommit() && table()->currentIndex().row() == model->rowCount() - 1;
    };
    for (int presses = 0; presses < 1000 && !atEnd(); ++presses) {
      const int row = table()->currentIndex().row();
      const int rows = model->rowCount();
      QTest::keyClick(table(), Qt::Key_PageDown);
      // At the last row walked so far, the next press waits for more.
      ASSERT_TRUE(pumpMainUntil(
          [&] { return table()->currentIndex().row() != row || model->rowCount() != rows || atEnd(); }));
    }
  };
  const auto dragScrollBar = [this] {
    QScrollBar* bar = table()->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
  };
  const std::vector<Case> cases = {
      {"End", [this] { QTest::keyClick(table(), Qt::Key_End); }, true},
      {"the scroll bar", dragScrollBar, false},
      {"Page Down", pageDown, true},
  };
  open(2000, 1);
  show();
  table()->setFocus();
  CommitListModel* model = controller->model();
  const std::shared_ptr<SourcedCommitList> history = document->commitList()->commitList();
  // The list walks anew once more when the status tracker's first state
  // comes, unless a load has taken that state in: each way's load does,
  // once it is there.
  const std::shared_ptr<RepositoryStatus>& status = document->repositoryController()->status();
  ASSERT_TRUE(pumpMainUntil([&] { return status->state().dotGitURL.has_value(); }));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each way starts from a history walked anew, at its top, as soon as
    // its first rows are there.
    controller->selectRows({});
    table()->scrollToTop();
    const std::shared_ptr<GrowingCommitRowItemList> before = history->commitRowItems();
    history->load(history->source(), true);
    ASSERT_TRUE(pumpMainUntil([&] { return history->commitRowItems() != before && model->rowCount() > 0; }));
    test.go();
    ASSERT_TRUE(pumpMainUntil([&] { return showsFirstCommit() && !controller->isGoingToEnd(); },
                              std::chrono::seconds(60)));
    // 2000 commits on main, 200 merged side commits and one on topic.
    EXPECT_EQ(model->rowCount(), 2201);
    const int last = model->rowCount() - 1;
    EXPECT_EQ(table()->selectedRows() == QList<int>{last}, test.selects);
    if (test.selects) {
      EXPECT_EQ(document->selectedChangesets(), std::vector{rowChangeset(last)});
    }
  }
}

// A scroll moves what the list has drawn and draws only the rows it
// uncovers: after every kind of step the screen shows what the list draws
// afresh, the selection moved by Page Down included.
TEST_F(CommitListViewControllerTest, WhatAScrollMovesMatchesTheRowsDrawnAfresh) {
  open(300, 300);
  show();
  ASSERT_NO_FATAL_FAILURE(settle());
  QScrollBar* bar = table()->verticalScrollBar();
  QWidget* viewport = table()->viewport();
  struct Case {
    const char* name;
    std::function<void()> step;
  };
  const std::vector<Case> cases = {
      {"line down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"line up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
      {"a few pixels", [&] { bar->setValue(bar->value() + 7); }},
      {"page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
      {"a jump", [&] { bar->setValue(bar->maximum() / 3); }},
      {"Page Down in the focused list",
       [&] {
         table()->setFocus();
         QTest::keyClick(table(), Qt::Key_PageDown);
       }},
  };
  controller->selectRows({2});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (int step = 0; step < 3; ++step) {
      test.step();
      ASSERT_TRUE(avatarWorkEnds());
      // What the step queued (the rows' highlight), and the repaint that
      // queued in turn.
      ASSERT_TRUE(test::pumpMainPastQueuedWork());
      ASSERT_TRUE(test::pumpMainPastQueuedWork());
      for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
      // The focus ring, laid over the list's edges, is no row's.
      const QRect inside = viewport->rect().adjusted(4, 4, -4, -4);
      const QImage shown =
          window->screen()
              ->grabWindow(window->winId(), viewport->mapTo(window, inside.topLeft()).x(),
                           viewport->mapTo(window, inside.topLeft()).y(), inside.width(), inside.height())
              .toImage()
              .convertToFormat(QImage::Format_RGB32);
      const QImage fresh = viewport->grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), fresh.size());
      EXPECT_TRUE(shown == fresh) << "at " << bar->value();
    }
  }
}

// The history walked anew on the way to the end, as the status's first
// state walks it, is gone through to its new end, however many walks
// follow each other: the new walk takes the old rows' walk over, and the
// old rows then end, short of the history's end where their walk was still
// going, before the new rows come. Another source chosen meanwhile ends the
// way there. End is pressed once the walk anew has begun, so that the way
// is still going however soon the old rows' walk reached its end.
TEST_F(CommitListViewControllerTest, TheWayToTheEndGoesOnThroughAHistoryWalkedAnew) {
  open(2000, 1);
  show();
  table()->setFocus();
  CommitListModel* model = controller->model();
  const std::shared_ptr<SourcedCommitList> history = document->commitList()->commitList();
  const std::shared_ptr<RepositoryStatus>& status = document->repositoryController()->status();
  ASSERT_TRUE(pumpMainUntil([&] { return status->state().dotGitURL.has_value(); }));
  const Source wholeHistory = history->source();
  // 2000 commits on main, 200 merged side commits and one on topic.
  const int total = 2201;
  const auto walkAnewAtTheTop = [&] {
    controller->selectRows({});
    table()->scrollToTop();
    const std::shared_ptr<GrowingCommitRowItemList> before = history->commitRowItems();
    history->load(wholeHistory, true);
    return pumpMainUntil([&] { return history->commitRowItems() != before && model->rowCount() > 0; });
  };

  for (const int walks : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "walked anew " << walks << " times");
    ASSERT_TRUE(walkAnewAtTheTop());
    const std::shared_ptr<GrowingCommitRowItemList> old = history->commitRowItems();
    // Whether the way there was still going as each new row list came, or
    // had just reached the history's end with rows that were all read by the
    // time they were taken in.
    auto goingAtReplacements = std::make_shared<std::vector<bool>>();
    const platform::Subscription replaced = history->commitRowItemsPublisher().subscribe(
        [this, old, goingAtReplacements](const std::shared_ptr<GrowingCommitRowItemList>& rows) {
          if (rows == old) return;
          goingAtReplacements->push_back(controller->isGoingToEnd() ||
                                         table()->selectedRows() == QList<int>{total - 1});
        });
    // The old rows' walk taken over, as a new walk takes it over: the old
    // rows end, and their last count comes after the new walks have begun
    // and before their rows exist.
    ASSERT_TRUE(CommitSequence::make(document->revWalk()));
    ASSERT_TRUE(waitUntil([&] { return old->isAtEnd(); }));
    for (int i = 0; i < walks; ++i) history->load(wholeHistory, true);
    ASSERT_TRUE(history->isReloading());
    QTest::keyClick(table(), Qt::Key_End);
    ASSERT_TRUE(controller->isGoingToEnd());
    ASSERT_TRUE(pumpMainUntil([&] { return !controller->isGoingToEnd() && !history->isReloading(); },
                              std::chrono::seconds(60)));
    EXPECT_FALSE(goingAtReplacements->empty());
    EXPECT_EQ(std::count(goingAtReplacements->begin(), goingAtReplacements->end(), false), 0);
    EXPECT_TRUE(pumpMainUntil([&] { return showsFirstCommit(); }));
    EXPECT_EQ(model->rowCount(), total);
    EXPECT_EQ(table()->selectedRows(), QList<int>{total - 1});
  }
  {
    SCOPED_TRACE("another source chosen");
    ASSERT_TRUE(walkAnewAtTheTop());
    history->load(wholeHistory, true);
    QTest::keyClick(table(), Qt::Key_End);
    ASSERT_TRUE(controller->isGoingToEnd());
    document->setSelectedSourceItem(SelectedSourceItem(Branch(repository, QStringLiteral("topic"), false)));
    ASSERT_TRUE(pumpMainUntil([&] {
      return !(history->source() == wholeHistory) && !history->isReloading() && model->rowCount() > 0 &&
             !model->rows().isLoadingHistory();
    }));
    EXPECT_FALSE(controller->isGoingToEnd());
    EXPECT_TRUE(table()->selectedRows().isEmpty());
  }
}

// A path filter's search started as soon as the history has its first
// rows, then cleared: the history shown again is the one it left, and it
// still goes on to its root commit, where End goes.
TEST_F(CommitListViewControllerTest, AHistoryShownAgainAfterAPathFilterGoesOnToItsRootCommit) {
  open(2000, 1);
  show();
  table()->setFocus();
  CommitListModel* model = controller->model();
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  const std::shared_ptr<SourcedCommitList> history = list->commitList();
  // Once a load has taken the status's first state in, showing the
  // history again walks nothing anew.
  const std::shared_ptr<RepositoryStatus>& status = document->repositoryController()->status();
  ASSERT_TRUE(pumpMainUntil([&] { return status->state().dotGitURL.has_value(); }));
  const RepositoryDocument::SourceItem historyItem = document->selectedSourceItem();
  // 2000 commits on main, 200 merged side commits and one on topic.
  const int total = 2201;

  struct Case {
    const char* name;
    const char* path;
    bool clearedOnceFiltered;
  };
  // Each with a path of its own: an equal filter keeps the result set it
  // made before.
  const std::vector<Case> cases = {
      {"cleared as the filter starts", "f3.txt", false},
      {"cleared once the filter has found everything", "f5.txt", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    controller->selectRows({});
    table()->scrollToTop();
    const std::shared_ptr<GrowingCommitRowItemList> walked = history->commitRowItems();
    history->load(history->source(), true);
    ASSERT_TRUE(pumpMainUntil([&] { return history->commitRowItems() != walked && model->rowCount() > 0; }));
    const std::shared_ptr<GrowingCommitRowItemList> rows = history->commitRowItems();

    document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{
        CommitFilter::make(Source::allBranchesAndTags(), {QString::fromLatin1(test.path)})}));
    // The filter's walk has begun once its result set exists.
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::shared_ptr<FilteredCommitSHAs>& shas = list->filteredCommitList()->shas();
      return list->currentCommitList() == list->filteredCommitList() && shas &&
             list->filter()->paths() == QStringList{QString::fromLatin1(test.path)} &&
             (!test.clearedOnceFiltered || shas->isExhausted());
    }));
    document->setSelectedSourceItem(historyItem);
    ASSERT_TRUE(pumpMainUntil([&] { return model->rows().showsHistory(); }));
    EXPECT_EQ(history->commitRowItems(), rows);

    QTest::keyClick(table(), Qt::Key_End);
    ASSERT_TRUE(pumpMainUntil([&] { return !controller->isGoingToEnd(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(pumpMainUntil([&] { return showsFirstCommit(); }));
    EXPECT_EQ(model->rowCount(), total);
    EXPECT_EQ(table()->selectedRows(), QList<int>{total - 1});
  }
}

// On the way to the end, the user's own choice of a row ends the way there.
TEST_F(CommitListViewControllerTest, ChoosingARowOnTheWayToTheEndStaysThere) {
  open(2000, 1);
  show();
  // The walk runs on its own and may already be done here, which ends the
  // way to the end at once; either way the chosen row must stay chosen.
  controller->moveToEnd();
  controller->selectRows({3});
  EXPECT_FALSE(controller->isGoingToEnd());
  // Rows still coming leave it there.
  ASSERT_TRUE(pumpMainUntil([&] { return !controller->model()->rows().isLoadingHistory(); }));
  EXPECT_EQ(table()->selectedRows(), QList<int>{3});
}

// Forty branches off one commit: the rows near it carry forty lanes, more
// than a third of the row can hold. Each strip keeps to that third, so
// that the messages beside it keep their room.
TEST_F(CommitListViewControllerTest, TheGraphOfManyBranchesLeavesTheMessagesTheirRoom) {
  QByteArray stream;
  const auto commit = [&](const QByteArray& ref, int mark, int parent) {
    const QByteArray who = " <dev@example.com> " + QByteArray::number(1600000000 + 60 * mark) + " +0000\n";
    const QByteArray message = "branch " + QByteArray::number(mark) + "\n";
    stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor Dev" + who +
              "committer Dev" + who + "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    stream += "M 100644 inline f.txt\ndata 2\n" + QByteArray::number(mark % 10) + "\n\n";
  };
  const int branches = 40;
  commit("refs/heads/main", 1, 0);
  for (int i = 0; i < branches; ++i) commit("refs/heads/b" + QByteArray::number(i), 2 + i, 1);
  QProcess import;
  import.setWorkingDirectory(repo.path());
  import.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
  import.write(stream);
  import.closeWriteChannel();
  ASSERT_TRUE(import.waitForFinished(60000));
  ASSERT_EQ(import.exitCode(), 0);
  repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("main")});
  document = openDocument(repo);
  ASSERT_TRUE(pumpMainUntil(
      [&] { return document->commitList() && document->commitList()->count() == 1 + branches; }));
  makeWindow(0);
  show();
  ASSERT_GE(document->commitList()->maxTrackCount(), branches);

  bool cutOff = false;
  for (const bool bottom : {false, true}) {
    SCOPED_TRACE(bottom ? "the widest rows" : "the newest rows");
    if (bottom) {
      table()->scrollToBottom();
      table()->layoutRowViews();
    }
    int checked = 0;
    for (QWidget* view : table()->rowViews()) {
      const auto* cell = dynamic_cast<CommitCellView*>(view);
      if (!cell || cell->isHidden()) continue;
      ASSERT_NE(cell->commitView(), nullptr);
      const int bound = int(cell->width() * CommitCellView::kMaximumGraphShare);
      EXPECT_LE(cell->tracksStrip()->geometry().width(), bound);
      EXPECT_GE(cell->commitView()->width(), cell->width() / 2);
      if (cell->tracksStrip()->intrinsicWidth() > bound) cutOff = true;
      ++checked;
    }
    EXPECT_GT(checked, 5);
  }
  // The bound was met, not merely kept to.
  EXPECT_TRUE(cutOff);
}

TEST_F(CommitListViewControllerTest, SearchResultsGrowBetweenTheHeaderRowAndTheSpinnerRow) {
  open(40, 40, 1);
  QAbstractItemModelTester tester(controller->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  show();
  const std::vector<OID> oids = shownCommits(1, 6);
  ASSERT_NO_FATAL_FAILURE(startSearch());
  CommitListModel* model = controller->model();
  EXPECT_EQ(model->rowCount(), 2);

  std::vector<std::pair<int, int>> inserted;
  QObject::connect(model, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
  struct Step {
    int results;
  };
  for (const Step step : {Step{2}, Step{5}, Step{6}}) {
    SCOPED_TRACE(step.results);
    results->setOIDs(QList<OID>(oids.begin(), oids.begin() + step.results));
    ASSERT_TRUE(pumpMainUntil([&] { return model->announcedListRows() == step.results; }));
    EXPECT_EQ(model->rowCount(), 1 + step.results + 1);
    EXPECT_TRUE(model->isSpinnerRow(1 + step.results));
    EXPECT_EQ(controller->changeset(0), Changeset::localCombined(repository));
    EXPECT_EQ(controller->changeset(1 + step.results - 1), Changeset::forCommit(results->commits().last()));
    // The spinner row takes no part in a selection.
    EXPECT_EQ(controller->selectableRows({1, 1 + step.results}), QList<int>{1});
  }
  // Growing only ever inserted rows after the last result, before the spinner.
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{1, 2}, {3, 5}, {6, 6}}));
}

// The first results of a search the user typed select the first of them
// when nothing is selected: the work-tree row above them is no result.
TEST_F(CommitListViewControllerTest, TheFirstResultsOfASearchSelectTheFirstResult) {
  open(6, 6, 1);
  show();
  const std::vector<OID> oids = shownCommits(1, 3);
  document->setHistoryQuery(platform::AttributedString(QStringLiteral("change")));
  ASSERT_NO_FATAL_FAILURE(startSearch());
  controller->selectRows({});
  results->setOIDs(QList<OID>(oids.begin(), oids.begin() + 2));
  ASSERT_TRUE(pumpMainUntil([&] { return controller->model()->announcedListRows() == 2; }));
  EXPECT_EQ(table()->selectedRows(), QList<int>{1});
  ASSERT_EQ(document->selectedChangesets().size(), 1u);
  EXPECT_EQ(document->selectedChangesets().front(), Changeset::forCommit(results->commits().first()));
}

// While a search list grows, the rows on screen that already show their
// commit keep their views as they are filled; the new rows and a row whose
// commit changed are filled.
TEST_F(CommitListViewControllerTest, AGrowingSearchFillsOnlyRowsWhoseCommitChanged) {
  open(40, 40);
  show();
  const std::vector<OID> oids = shownCommits(0, 8);
  ASSERT_NO_FATAL_FAILURE(startSearch());
  CommitListModel* model = controller->model();
  const auto shown = [&](int row) -> std::shared_ptr<CommitRowItem> {
    auto* view = dynamic_cast<CommitCellView*>(table()->rowView(row, false));
    return view ? view->commitRowItem() : nullptr;
  };

  struct Step {
    const char* name;
    QList<OID> results;
  };
  const std::vector<Step> steps = {
      {"first results", {oids[0], oids[1], oids[2]}},
      {"grown", {oids[0], oids[1], oids[2], oids[3], oids[4]}},
      {"one replaced", {oids[0], oids[7], oids[2], oids[3], oids[4], oids[5]}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    results->setOIDs(step.results);
    ASSERT_TRUE(pumpMainUntil([&] { return model->announcedListRows() == step.results.size(); }));
    // Whatever the list's own notices filled already, from here on only
    // this reload fills.
    std::vector<std::shared_ptr<CommitRowItem>> before;
    for (int row = 0; row < step.results.size(); ++row) before.push_back(shown(row));
    controller->reload(false);
    for (int row = 0; row < step.results.size(); ++row) {
      SCOPED_TRACE(row);
      const std::shared_ptr<CommitRowItem> item = shown(row);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->oid(), step.results[row]);
      const std::shared_ptr<CommitRowItem>& earlier = before[size_t(row)];
      EXPECT_EQ(item == earlier, earlier && earlier->oid() == step.results[row]);
    }
  }
}

// Rows that come into sight have their views as soon as the table hears of
// them, so the next paint draws them filled, not blank until a later turn.
TEST_F(CommitListViewControllerTest, RowsComingIntoSightHaveTheirViewsAtOnce) {
  open(40, 40);
  show();
  const std::vector<OID> oids = shownCommits(0, 3);
  ASSERT_NO_FATAL_FAILURE(startSearch());
  CommitListModel* model = controller->model();

  // Connected after the table, so it runs once the table has taken the rows.
  std::optional<QList<int>> blankRows;
  const QMetaObject::Connection heard =
      QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int, int) {
        if (blankRows) return;
        blankRows.emplace();
        for (const int row : table()->preparedRows())
          if (!table()->rowView(row, false)) blankRows->append(row);
      });
  results->setOIDs(QList<OID>(oids.begin(), oids.end()));
  ASSERT_TRUE(pumpMainUntil([&] { return model->announcedListRows() == 3; }));
  QObject::disconnect(heard);
  ASSERT_TRUE(blankRows.has_value());
  EXPECT_EQ(*blankRows, QList<int>());
  EXPECT_EQ(table()->preparedRows().size(), 4);
}

// A count the list already holds is made into rows as it is heard, not a
// turn later behind whatever was queued meanwhile, a new window's paint
// among it.
TEST_F(CommitListViewControllerTest, ACountTheListHoldsBecomesRowsAsItIsHeard) {
  open(40, 40);
  show();
  const std::vector<OID> oids = shownCommits(0, 5);
  ASSERT_NO_FATAL_FAILURE(startSearch());
  CommitListModel* model = controller->model();

  // Subscribed after the list's own listener, so it hears each count next.
  std::vector<std::pair<int, int>> heard;
  const platform::Subscription probe = document->commitList()->countPublisher().subscribe(
      [&](const int& count) { heard.emplace_back(count, model->announcedListRows()); });
  heard.clear();
  results->setOIDs(QList<OID>(oids.begin(), oids.end()));
  ASSERT_TRUE(pumpMainUntil([&] { return model->announcedListRows() == 5; }));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), std::make_pair(5, 5));
}

TEST_F(CommitListViewControllerTest, SelectionsReachTheWindowOldestFirst) {
  open(20, 20, 1);
  show();
  const Changeset newer = rowChangeset(1);
  const Changeset older = rowChangeset(4);
  const Changeset workTree = Changeset::localCombined(repository);
  struct Case {
    const char* name;
    QList<int> rows;
    bool limits;
    std::vector<Changeset> expected;
  };
  const std::vector<Case> cases = {
      {"one commit", {1}, false, {newer}},
      {"newer then older", {1, 4}, false, {older, newer}},
      {"older then newer", {4, 1}, false, {older, newer}},
      {"a commit and the work tree", {0, 4}, false, {older, workTree}},
      {"three rows, unlimited", {0, 1, 4}, false, {older, newer, workTree}},
      {"three rows, limited to the two topmost", {4, 0, 1}, true, {newer, workTree}},
      {"nothing", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->setLimitsToTwoSelections(c.limits);
    controller->selectRows(c.rows);
    EXPECT_EQ(document->selectedChangesets(), c.expected);
  }
  controller->setLimitsToTwoSelections(false);

  // The window's selection picks the rows on screen that show it.
  document->setSelectedChangesets({rowChangeset(2), rowChangeset(3)});
  EXPECT_TRUE(pumpMainUntil([&] { return table()->selectedRows() == QList<int>{2, 3}; }));
  EXPECT_EQ(document->selectedChangesets().size(), 2u);
  // A commit far off screen is not selected and leaves the window's selection.
  const int last = controller->model()->rowCount() - 1;
  document->setSelectedChangesets({rowChangeset(2), rowChangeset(last)});
  EXPECT_TRUE(pumpMainUntil([&] { return document->selectedChangesets() == std::vector{rowChangeset(2)}; }));
  EXPECT_EQ(table()->selectedRows(), QList<int>{2});
}

// A header row that comes or goes above the selection moves the selected
// commit's row, and the table forgets its selection as it resets: the
// selection follows the commit, in a complete list and in a search's that
// is still growing.
TEST_F(CommitListViewControllerTest, TheSelectionFollowsItsCommitWhenAHeaderRowComesOrGoes) {
  open(20, 20);
  controller->setHeaderDelegate(&headers);
  show();
  const Changeset chosen = rowChangeset(2);
  controller->selectRows({2});
  ASSERT_EQ(document->selectedChangesets(), std::vector{chosen});
  struct Step {
    const char* name;
    int headerRows;
    int row;
  };
  for (const Step& step : {Step{"a header row comes", 1, 3}, Step{"it goes again", 0, 2}}) {
    SCOPED_TRACE(step.name);
    headers.changesets.assign(size_t(step.headerRows), Changeset::localCombined(repository));
    controller->reload(false);
    EXPECT_EQ(table()->selectedRows(), QList<int>{step.row});
    EXPECT_EQ(document->selectedChangesets(), std::vector{chosen});
  }

  SCOPED_TRACE("a growing search");
  const std::vector<OID> oids = shownCommits(0, 6);
  ASSERT_NO_FATAL_FAILURE(startSearch());
  results->setOIDs(QList<OID>(oids.begin(), oids.end()));
  ASSERT_TRUE(pumpMainUntil([&] { return controller->model()->announcedListRows() == 6; }));
  const Changeset found = rowChangeset(2);
  controller->selectRows({2});
  ASSERT_EQ(document->selectedChangesets(), std::vector{found});
  headers.changesets.assign(1, Changeset::localCombined(repository));
  controller->reload(false);
  ASSERT_TRUE(controller->model()->announcesSpinnerRow());
  EXPECT_EQ(table()->selectedRows(), QList<int>{3});
  EXPECT_EQ(document->selectedChangesets(), std::vector{found});
}

// The chosen commit out of sight, rows that come above it move it down: a
// header row, a new commit that has the history walked anew, also when the
// commit lies far down the list. The selection, and the
// window's, stay with the commit.
TEST_F(CommitListViewControllerTest, TheSelectionFollowsItsCommitOutOfSight) {
  open(300, 1);
  controller->setHeaderDelegate(&headers);
  show();
  CommitListModel* model = controller->model();
  const auto loadRows = [&](int rows) {
    while (model->rowCount() < rows) {
      const int before = model->rowCount();
      ASSERT_TRUE(pumpMainUntil([&] {
        table()->scrollToBottom();
        return model->rowCount() > before;
      }));
    }
  };
  const auto commitAtTop = [&](const QString& message) {
    const QString sha = repo.commitFile(message + QStringLiteral(".txt"), message, message);
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::optional<Changeset> top = controller->changeset(model->announcedHeaderRows());
      return top && top->commit()->oid().rawValue() == sha;
    }));
  };
  struct Case {
    const char* name;
    int row;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"a header row comes", 4,
       [&] {
         headers.changesets.assign(1, Changeset::localCombined(repository));
         controller->reload(false);
       }},
      {"a new commit", 6, [&] { commitAtTop(QStringLiteral("first")); }},
      {"a new commit, the chosen one far down the list", 210, [&] { commitAtTop(QStringLiteral("second")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(loadRows(c.row + 20));
    table()->scrollTo(model->index(c.row, 0));
    table()->layoutRowViews();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(c.row));
    const Changeset chosen = rowChangeset(c.row);
    ASSERT_EQ(document->selectedChangesets(), std::vector{chosen});
    if (c.row < 100)
      table()->scrollToBottom();
    else
      table()->scrollToTop();
    table()->layoutRowViews();
    ASSERT_FALSE(table()->preparedRows().contains(c.row));

    c.change();
    EXPECT_TRUE(pumpMainUntil([&] { return table()->selectedRows() == QList<int>{c.row + 1}; }));
    EXPECT_EQ(controller->changeset(c.row + 1), chosen);
    EXPECT_EQ(document->selectedChangesets(), std::vector{chosen});
  }
}

// Another branch chosen as the history's source: a chosen commit the
// branch has stays selected at its row there; one it lacks leaves the
// selection, and the diff shown goes with it.
TEST_F(CommitListViewControllerTest, AnotherBranchKeepsOnlyTheChosenCommitsItHas) {
  open(40, 1);
  SilentTransport transport;
  const auto diffView = std::make_shared<CommitDiffTextViewController>(transport);
  window->layout()->addWidget(diffView->view());
  show();
  CommitListModel* model = controller->model();
  const auto showBranch = [&](const QString& name) {
    const QString tip = repo.git({QStringLiteral("rev-parse"), name});
    document->setSelectedSourceItem(SelectedSourceItem(Branch(repository, name, false)));
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::optional<Changeset> top = controller->changeset(0);
      return top && top->commit()->oid().rawValue() == tip && model->announcedListRows() > 0;
    }));
  };
  const auto rowOf = [&](const QString& sha) -> std::optional<int> {
    for (int row = 0; row < model->rowCount(); ++row)
      if (rowChangeset(row).commit()->oid().rawValue() == sha) return row;
    return std::nullopt;
  };
  const auto diffShows = [&](const std::optional<QString>& sha) {
    return pumpMainUntil([&] {
      const std::optional<Commit>& shown = diffView->commit();
      return shown ? sha == shown->oid().rawValue() : !sha;
    });
  };

  struct Case {
    const char* name;
    QString revision;
    bool onTopic;
  };
  // Topic forks off main three commits below main's tip.
  const std::vector<Case> cases = {
      {"a commit only main has", QStringLiteral("main"), false},
      {"a commit both have", QStringLiteral("main~3"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(showBranch(QStringLiteral("main")));
    const QString sha = repo.git({QStringLiteral("rev-parse"), c.revision});
    const std::optional<int> row = rowOf(sha);
    ASSERT_TRUE(row.has_value());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(*row));
    const Changeset chosen = rowChangeset(*row);
    ASSERT_TRUE(diffShows(sha));

    ASSERT_NO_FATAL_FAILURE(showBranch(QStringLiteral("topic")));
    const std::optional<int> moved = rowOf(sha);
    ASSERT_EQ(moved.has_value(), c.onTopic);
    if (c.onTopic) {
      EXPECT_TRUE(pumpMainUntil([&] { return table()->selectedRows() == QList<int>{*moved}; }));
      EXPECT_EQ(document->selectedChangesets(), std::vector{chosen});
      EXPECT_TRUE(diffShows(sha));
    } else {
      EXPECT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().empty(); }));
      EXPECT_EQ(table()->selectedRows(), QList<int>());
      EXPECT_TRUE(diffShows(std::nullopt));
    }
  }
}

TEST_F(CommitListViewControllerTest, ClicksSelectOneCommitAndCtrlClickAddsTheSecond) {
  open(20, 20);
  show();
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(3));
  EXPECT_EQ(document->selectedChangesets(), std::vector{rowChangeset(3)});
  // A click on a row's text reaches the list through the row's views.
  auto* fourth = dynamic_cast<CommitCellView*>(table()->rowView(4, false));
  ASSERT_NE(fourth, nullptr);
  ASSERT_NE(fourth->commitView(), nullptr);
  CommitView* commit = fourth->commitView();
  EXPECT_FALSE(commit->subjectToolTip().isEmpty());
  const QRect subject = commit->subjectRect();
  ASSERT_FALSE(subject.isEmpty());
  QTest::mouseClick(commit, Qt::LeftButton, {}, QPoint(subject.left() + 2, subject.center().y()));
  EXPECT_EQ(document->selectedChangesets(), std::vector{rowChangeset(4)});
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(3));
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
  EXPECT_EQ(document->selectedChangesets(), (std::vector{rowChangeset(3), rowChangeset(1)}));
  EXPECT_EQ(table()->selectedRows(), (QList<int>{1, 3}));
  // Two rows selected together end the tip that teaches it.
  EXPECT_TRUE(platform::UserDefaults::standard().boolValue(CompareTwoCommitsTip::kHaveComparedTwoCommitsKey));
  // A plain click goes back to one.
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(2));
  EXPECT_EQ(document->selectedChangesets(), std::vector{rowChangeset(2)});

  // The selected row of the focused list in the active window is highlighted.
  table()->setFocus();
  ASSERT_TRUE(pumpMainUntil([&] {
    auto* row = dynamic_cast<CommitCellView*>(table()->rowView(2, false));
    return row && row->model()->isHighlighted();
  }));
  auto* other = dynamic_cast<CommitCellView*>(table()->rowView(1, false));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->model()->isHighlighted());

  // Double-clicking a commit names it; a right click outside the selection
  // concerns the clicked commit only and anchors at its row.
  QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(4));
  EXPECT_EQ(owner.doubleClicked, QList<QString>{rowChangeset(4).commit()->oid().rawValue()});
  controller->selectRows({1, 2});
  QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, rowCentre(5));
  EXPECT_EQ(owner.rightClicked, QList<QString>{rowChangeset(5).commit()->oid().rawValue()});
  EXPECT_EQ(owner.anchor, table()->rowView(5, false));
  EXPECT_EQ(table()->selectedRows(), (QList<int>{1, 2}));
  QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, rowCentre(2));
  EXPECT_EQ(owner.rightClicked.size(), 2);
  EXPECT_EQ(owner.anchor, table());
}

TEST_F(CommitListViewControllerTest, RowsShowTheirCommitsAndEmptyOwnersClearTheSelection) {
  open(20, 20, 1);
  show();
  auto* row = dynamic_cast<CommitCellView*>(table()->rowView(1, false));
  ASSERT_NE(row, nullptr);
  const std::shared_ptr<CommitRowItem> item = controller->model()->rowItem(1);
  EXPECT_EQ(row->commitRowItem(), item);
  EXPECT_EQ(row->model()->commit()->oid(), item->oid());
  EXPECT_EQ(row->tracksStrip()->commitRowItem(), item);
  EXPECT_NE(row->avatar()->info(), nullptr);
  EXPECT_FALSE(row->showsCommitAMark());
  EXPECT_EQ(controller->model()->data(controller->model()->index(1, 0), Qt::SizeHintRole).toSize().height(),
            CommitListModel::kRowHeight);
  EXPECT_EQ(controller->model()->data(controller->model()->index(0, 0), Qt::SizeHintRole).toSize().height(),
            51);

  // A reload keeps the selection on its commit. A changeset that left the
  // rows leaves its row selected, and the window follows what it shows.
  controller->selectRows({3});
  controller->reload(false);
  EXPECT_EQ(table()->selectedRows(), QList<int>{3});
  EXPECT_EQ(document->selectedChangesets(), std::vector{rowChangeset(3)});
  controller->selectRows({0});
  headers.changesets[0] = Changeset::staged(repository);
  controller->reload(false);
  EXPECT_EQ(table()->selectedRows(), QList<int>{0});
  EXPECT_EQ(document->selectedChangesets(), std::vector{Changeset::staged(repository)});

  EXPECT_FALSE(controller->isEmpty());
  controller->setHeaderDelegate(nullptr);
  owner.empty = true;
  EXPECT_TRUE(controller->isEmpty());
  controller->reload(true);
  EXPECT_TRUE(document->selectedChangesets().empty());
  EXPECT_EQ(controller->emptyMessage(), QStringLiteral("No Commits"));
}

TEST_F(CommitListViewControllerTest, DraggingRowsRecordsTheSessionUntilTheDragEnds) {
  open(10, 10, 1);
  show();
  controller->selectRows({1, 3});
  // The table calls its source's drag hooks around QDrag::exec, which
  // would wait for a real pointer.
  CommitListTableView::Source* source = controller;
  EXPECT_TRUE(table()->canDragRows({0}));
  EXPECT_TRUE(table()->canDragRows({1, 3}));
  table()->setCanDrag(false);
  EXPECT_FALSE(table()->canDragRows({1, 3}));
  table()->setCanDrag(true);

  source->dragWillBegin({5});
  ASSERT_TRUE(owner.session.has_value());
  EXPECT_EQ(owner.session->controller, controller);
  ASSERT_EQ(owner.session->draggedItems.size(), 1u);
  EXPECT_EQ(owner.session->draggedItems[0].row, 5);
  EXPECT_EQ(owner.session->selectedItems,
            (std::vector<CommitListDragSession::Item>{{3, rowChangeset(3)}, {1, rowChangeset(1)}}));
  EXPECT_EQ(source->pasteboardString(0), QStringLiteral("##local-combined##"));
  EXPECT_EQ(source->pasteboardString(2), rowChangeset(2).commit()->oid().rawValue());

  // Selecting the compared rows newest first leaves the table as it was and
  // the window newest first; oldest first only selects.
  const CommitListDragSession session = *owner.session;
  session.select({{1, rowChangeset(1)}, {3, rowChangeset(3)}});
  EXPECT_EQ(table()->selectedRows(), (QList<int>{1, 3}));
  EXPECT_EQ(document->selectedChangesets(), (std::vector{rowChangeset(1), rowChangeset(3)}));
  session.select({{3, rowChangeset(3)}, {1, rowChangeset(1)}});
  EXPECT_EQ(document->selectedChangesets(), (std::vector{rowChangeset(3), rowChangeset(1)}));
  source->dragDidEnd();
  EXPECT_FALSE(owner.session.has_value());
}

TEST_F(HistoryListTest, TheFirstRowsShowBeforeTheWalkEnds) {
  writeHistory(repo, 20000);
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  auto* window = qobject_cast<RepositoryWindow*>(made->window());
  document->addRepositoryWindowController(std::move(made));
  auto* controller = new CommitListViewController(window);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(controller->view());
  window->resize(400, 500);
  std::vector<int> counts;
  ASSERT_TRUE(pumpMainUntil([&] { return document->commitList() != nullptr; }));
  const platform::Subscription counting =
      document->commitList()->countPublisher().subscribe([&](int count) { counts.push_back(count); });
  window->show();
  // A bound for a loaded sanitizer build; the rows come far sooner.
  ASSERT_TRUE(pumpMainUntil([&] { return controller->model()->rowCount() > 0; }, std::chrono::seconds(120)));
  EXPECT_TRUE(pumpMainUntil([&] { return !controller->tableView()->rowViews().isEmpty(); }));
  // Of 22,001 commits the rows show once the walk handed over its first
  // batch; the others come without the list being scrolled.
  ASSERT_TRUE(
      pumpMainUntil([&] { return controller->model()->rows().holdsAllRows(); }, std::chrono::seconds(120)));
  EXPECT_EQ(controller->model()->rowCount(), 22001);
  EXPECT_EQ(controller->tableView()->verticalScrollBar()->value(), 0);
  const auto firstRows = std::find_if(counts.begin(), counts.end(), [](int count) { return count > 0; });
  ASSERT_NE(firstRows, counts.end());
  EXPECT_LT(*firstRows, 22001);
  // Only the rows on screen have views.
  EXPECT_LT(controller->tableView()->rowViews().size(), 20);
}

// The rows on screen ask for their avatars as they are made; the list's
// appearance, which looks at every row again for the "Commit A" mark, asks
// again for none of them that still shows its commit.
TEST_F(CommitListViewControllerTest, TheRowsOnScreenAskForTheirAvatarsOnce) {
  open(30, 30);
  show();
  // The whole history in, so that no later batch or walk lays the rows out
  // anew between the looks.
  ASSERT_NO_FATAL_FAILURE(settle());
  // Two turns of the main queue: the appearance looks at the rows on its
  // second.
  const auto twoTurns = [] {
    bool turned = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { turned = true; }); });
    return pumpMainUntil([&] { return turned; });
  };
  ASSERT_TRUE(twoTurns());
  struct Asked {
    QPointer<CommitCellView> cell;
    std::optional<OID> commit;
    std::shared_ptr<const AvatarInfo> info;
  };
  const auto commitOf = [](const CommitCellView& cell) -> std::optional<OID> {
    const std::shared_ptr<CommitRowItem>& item = cell.commitRowItem();
    return item && item->commit() ? std::optional(item->commit()->oid()) : std::nullopt;
  };
  std::vector<Asked> asked;
  for (QWidget* view : table()->rowViews())
    if (auto* row = dynamic_cast<CommitCellView*>(view))
      asked.push_back({row, commitOf(*row), row->avatar()->info()});
  ASSERT_GE(asked.size(), 5u);

  struct Case {
    const char* name;
    std::function<void()> layOutAnew;
  };
  const std::vector<Case> cases = {
      // As when its tab is chosen again.
      {"shown again",
       [&] {
         controller->view()->hide();
         controller->view()->show();
       }},
      // As at a change of the work tree's status.
      {"its rows filled again", [&] { controller->reloadVisibleRows(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.layOutAnew();
    ASSERT_TRUE(twoTurns());
    // Each row laid out anew takes back the view that showed its commit,
    // which has not asked again.
    for (const Asked& row : asked) {
      ASSERT_FALSE(row.cell.isNull());
      EXPECT_NE(row.info, nullptr);
      EXPECT_EQ(commitOf(*row.cell), row.commit);
      EXPECT_EQ(row.cell->avatar()->info(), row.info);
    }
  }
}
