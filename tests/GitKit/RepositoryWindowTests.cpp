/*
 * Checks how a repository window is tied to its document: lookups that start at a widget,
 * refreshes kept apart per document, tasks held back until a window has a document, and file
 * watching that follows visibility. The fixture opens a document on a one-commit repository and
 * hands it a window controller, keeping raw pointers to both controller and window. Effects
 * checked straight after a call have to be synchronous; the others are awaited by pumping the main
 * thread.
 */
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

using namespace vantry;
using namespace vantry::test;

namespace {

// Both the controller's and the document's refresh() post under this name, so a log filtered on it
// counts the two alike.
const QString kProgrammatic = QStringLiteral("com.quendar.larkspan.programmatic-notification");

}  // namespace

class RepositoryWindowTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
    document = openDocument(repo);
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // The raw pointers are taken before the move below, which leaves made null.
    controller = made.get();
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
  }

  GitRepo repo;
  std::shared_ptr<RepositoryDocument> document;
  // Owned by the document from SetUp on, so this and window are good only while the document keeps
  // the controller.
  RepositoryWindowController* controller = nullptr;
  RepositoryWindow* window = nullptr;
};

TEST_F(RepositoryWindowTest, ViewsAndSheetsFindTheRepositoryThroughTheirWindow) {
  auto* view = new QWidget(window);
  EXPECT_EQ(repositoryController(view), document->repositoryController());
  EXPECT_EQ(changesetContext(view), static_cast<ChangesetContext*>(document.get()));
  EXPECT_EQ(refreshCenter(view), static_cast<RefreshCenter*>(controller));
  EXPECT_EQ(repositoryWindow(view), window);
  EXPECT_EQ(document->repositoryWindow(), window);
  EXPECT_EQ(repositoryDocument(WidgetRepositoryLink(view)), document);

  // Qt::Sheet makes this a top-level window although it has a parent, so inSheet->window() is the
  // sheet and the lookups have to go on from there to the repository window.
  auto* sheet = new QWidget(window, Qt::Sheet);
  sheet->setWindowModality(Qt::WindowModal);
  auto* inSheet = new QWidget(sheet);
  sheet->show();
  EXPECT_EQ(repositoryController(inSheet), document->repositoryController());
  EXPECT_EQ(repositoryWindow(inSheet), window);
  EXPECT_TRUE(document->isShowingSheet());

  // Detached, the sheet still finds it through the window table.
  sheet->hide();
  sheet->setParent(nullptr);
  EXPECT_FALSE(document->isShowingSheet());
  EXPECT_EQ(repositoryController(inSheet), document->repositoryController());
  // The table is enough to find the repository controller, but these two answers depended on the
  // parent that the sheet has lost.
  EXPECT_EQ(refreshCenter(inSheet), nullptr);
  EXPECT_EQ(repositoryWindow(inSheet), nullptr);
  // Without a parent nothing else deletes the sheet; inSheet goes with it as its child.
  delete sheet;

  QWidget stranger;
  EXPECT_EQ(repositoryController(&stranger), nullptr);
  EXPECT_EQ(changesetContext(&stranger), nullptr);
}

// A view its window controller linked answers from that controller, with
// everything inside it, wherever it is shown; a link to no controller
// answers nothing, even in a window whose controller the walk would find.
TEST_F(RepositoryWindowTest, ALinkedViewAnswersFromItsLinkInsteadOfItsWindow) {
  QWidget elsewhere;
  auto* view = new QWidget(&elsewhere);
  auto* inView = new QWidget(view);
  auto* beside = new QWidget(&elsewhere);
  linkWindowController(view, controller);
  // Only view was linked; inView gets the answer through its parent, while beside, in the same
  // window, does not.
  EXPECT_EQ(linkedWindowController(inView), controller);
  EXPECT_EQ(repositoryController(inView), document->repositoryController());
  EXPECT_EQ(changesetContext(inView), static_cast<ChangesetContext*>(document.get()));
  EXPECT_EQ(refreshCenter(inView), static_cast<RefreshCenter*>(controller));
  EXPECT_EQ(repositoryController(beside), nullptr) << "no link and no controller in its window";
  EXPECT_EQ(linkedWindowController(beside), nullptr);

  auto* unlinked = new QWidget(window);
  linkWindowController(unlinked, nullptr);
  EXPECT_EQ(repositoryController(unlinked), nullptr);
  EXPECT_EQ(changesetContext(unlinked), nullptr);
  EXPECT_EQ(refreshCenter(unlinked), nullptr);
}

TEST_F(RepositoryWindowTest, AWindowInTheTableWithAPlainControllerHasNoRefreshCentre) {
  platform::ui::WindowController plain(std::make_unique<QWidget>());
  RepositoryWindowManager::shared().setController(plain.window(), document->repositoryController());
  EXPECT_EQ(repositoryController(plain.window()), document->repositoryController());
  // The table entry answers the repository lookup, but a plain WindowController is no
  // RefreshCenter, so the result has to be null.
  EXPECT_EQ(refreshCenter(plain.window()), nullptr);
}

TEST_F(RepositoryWindowTest, TheControllerRefreshesForItsRepositoryDocumentOnly) {
  NotificationLog log({kProgrammatic}, document->notificationObject());
  int delivered = 0;
  const platform::Subscription subscription =
      controller->refreshPublisher(RefreshTrigger::programmatic)
          .subscribe([&](const platform::Notification&) { ++delivered; });
  controller->refresh();
  EXPECT_EQ(log.received.size(), 1u);
  // A second document on the same repository: the two differ in their notification object, not in
  // their path, so this shows that delivery is filtered by document.
  std::shared_ptr<RepositoryDocument> other = openDocument(repo);
  NotificationLog otherLog({kProgrammatic}, other->notificationObject());
  other->refresh();
  // Proves that the other refresh was really posted; otherwise a delivered count of 1 would say
  // nothing about filtering.
  ASSERT_EQ(otherLog.received.size(), 1u);
  // The throttle lets out what it held once a timer as long, started after
  // it, has fired.
  ASSERT_TRUE(pumpMainPastTimer(RepositoryDocument::kRefreshThrottle));
  EXPECT_EQ(delivered, 1);

  RepositoryWindowController lone(std::make_unique<RepositoryWindow>());
  int loneDelivered = 0;
  const platform::Subscription loneSubscription =
      lone.refreshPublisher(RefreshTrigger::programmatic).subscribe([&](const platform::Notification&) {
        ++loneDelivered;
      });
  lone.refresh();
  // Raises log from 1 to 2 and, after the throttle, delivered from 1 to 2. Had lone.refresh()
  // reached this document, log would hold 3.
  document->refresh();
  // The window's own subscription gets the document's refresh after the
  // same notification has passed the lone controller's.
  ASSERT_TRUE(pumpMainUntil([&] { return delivered == 2; }));
  EXPECT_EQ(log.received.size(), 2u);
  EXPECT_EQ(loneDelivered, 0);
}

TEST_F(RepositoryWindowTest, DeferredTasksRunInPreparationOnceTheWindowHasItsDocument) {
  RepositoryWindowController waiting(std::make_unique<RepositoryWindow>());
  auto* early = qobject_cast<RepositoryWindow*>(waiting.window());
  std::vector<std::pair<int, RefreshContext>> ran;
  early->perform(true, [&] { ran.emplace_back(1, currentRefreshContext()); });
  early->perform(false, [&] { ran.emplace_back(2, currentRefreshContext()); });
  // Without a document this runs nothing and keeps the queue, so both tasks are still counted
  // afterwards.
  early->runDeferredTasks();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(early->deferredTaskCount(), 2u);

  // With a document, perform() runs the task before it returns. The flag picks the context: false
  // gives none, true gives preparation.
  window->perform(false, [&] { ran.emplace_back(3, currentRefreshContext()); });
  window->perform(true, [&] { ran.emplace_back(4, currentRefreshContext()); });
  EXPECT_EQ(ran, (std::vector<std::pair<int, RefreshContext>>{{3, RefreshContext::none},
                                                              {4, RefreshContext::preparation}}));

  // A sheet of the repository window belongs to its document too.
  auto* sheet = new RepositoryWindow(window);
  sheet->setWindowFlag(Qt::Sheet);
  sheet->perform(true, [&] { ran.emplace_back(5, currentRefreshContext()); });
  EXPECT_EQ(ran.size(), 3u);
  ran.clear();

  // Once queued, a task runs in preparation whatever its flag was: task 2 passed false, as task 3
  // did, yet task 3 ran at once with no context. Order of queuing is kept.
  const std::vector<std::pair<int, RefreshContext>> queuedRun = {{1, RefreshContext::preparation},
                                                                 {2, RefreshContext::preparation}};
  auto moved = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  auto* later = qobject_cast<RepositoryWindow*>(moved->window());
  later->perform(true, [&] { ran.emplace_back(1, currentRefreshContext()); });
  later->perform(false, [&] { ran.emplace_back(2, currentRefreshContext()); });
  document->addRepositoryWindowController(std::move(moved));
  // Adding the controller only schedules the run; the tasks wait for a later turn of the main
  // thread.
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(pumpMainUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, queuedRun);
  // The run took every task, so a later run has none to run again.
  EXPECT_EQ(later->deferredTaskCount(), 0u);
}

TEST_F(RepositoryWindowTest, WatchingStopsWhileTheWindowIsHidden) {
  const std::shared_ptr<RepositoryStatus> status = document->repositoryController()->status();
  ASSERT_NE(status, nullptr);
  window->show();
  EXPECT_TRUE(status->isWatchingFiles());
  window->hide();
  // A stopped stream drops what it has not delivered and reports nothing
  // made while stopped; what was delivered before has been counted once the
  // pool is idle.
  EXPECT_FALSE(status->isWatchingFiles());
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  // Read only after the pool is idle, so that an update delivered before the hide cannot be
  // counted later and pass for one made while hidden.
  const std::uint64_t before = status->filesystemUpdateCount();
  repo.writeFile(QStringLiteral("hidden.txt"), QStringLiteral("x\n"));
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(status->filesystemUpdateCount(), before);

  window->show();
  EXPECT_TRUE(status->isWatchingFiles());
  repo.writeFile(QStringLiteral("shown.txt"), QStringLiteral("x\n"));
  // File system events arrive with a delay, hence the long limit. Any rise above before shows that
  // watching has resumed.
  EXPECT_TRUE(
      pumpMainUntil([&] { return status->filesystemUpdateCount() > before; }, std::chrono::seconds(8)));
}
