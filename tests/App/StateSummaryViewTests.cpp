/*
 * Checks that the summary label of a repository window names the operation git is in the middle
 * of, and when that label changes. Each repository test prepares a real repository, then open()
 * waits for its summary and puts a view into a window that is not shown yet. The text reaches the
 * label when the view appears or a refresh completes, not when the tracker's summary is set. The
 * last test covers a view without a repository window.
 */
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SummaryTracker.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "app/repository/StateSummaryView.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

using namespace vantry;
using namespace vantry::test;

class StateSummaryViewTest : public GitRepositoryFixture {
 protected:
  // The window goes first, taking its child view along, then the document, and last the repository
  // they were reading. The QPointer becomes null on deletion, so calling this again is harmless,
  // which matters because a test also calls it between cases.
  void TearDown() override {
    delete window.data();
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // Opens the repository in a window once its summary reads `expected`.
  void open(const QString& expected) {
    document = std::make_shared<RepositoryDocument>();
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    // The repository loads in the background, so the main loop is pumped until the summary
    // matches. The first two conditions guard the last one while the repository or tracker does
    // not exist yet.
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::shared_ptr<RepositoryController> controller = document->repositoryController();
      return controller->repository() && controller->summaryTracker() &&
             controller->summaryTracker()->summary() == expected;
    })) << document->repositoryController()->summaryTracker()->summary().toStdString();
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // Taken before the controller is moved into the document, since `made` is empty afterwards.
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    view = new StateSummaryView(window);
  }

  QString shortId(const char* revision) const {
    return git({QStringLiteral("rev-parse"), QStringLiteral("--short=7"), QString::fromUtf8(revision)});
  }

  // main and "other", each with its own change of f.txt.
  void makeDivergedBranches() {
    // Both branches change the same line, so merging or cherry-picking across them conflicts and
    // leaves the operation unfinished. The method ends on main, the branch the expected texts
    // name.
    write(QStringLiteral("f.txt"), "base\n");
    commitAll(QStringLiteral("base"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(QStringLiteral("f.txt"), "theirs\n");
    commitAll(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("f.txt"), "ours\n");
    commitAll(QStringLiteral("ours"));
  }

  ScriptedAlerts alerts;
  std::shared_ptr<RepositoryDocument> document;
  QPointer<RepositoryWindow> window;
  StateSummaryView* view = nullptr;
};

TEST_F(StateSummaryViewTest, ShowsWhatTheRepositoryIsInTheMiddleOf) {
  struct Case {
    const char* name;
    QStringList command;
    // A function rather than a string, because the commit ids exist only once the case has made
    // its commits. A conflicting revert creates no commit, so HEAD~1 still names the same commit
    // afterwards.
    std::function<QString()> expected;
  };
  const std::vector<Case> cases = {
      {"nothing in progress", {}, [] { return QString(); }},
      {"a merge",
       {QStringLiteral("merge"), QStringLiteral("other")},
       [] { return QStringLiteral("Merging other into main"); }},
      {"a cherry-pick",
       {QStringLiteral("cherry-pick"), QStringLiteral("other")},
       [this] { return QStringLiteral("Cherry-picking %1 into main").arg(shortId("other")); }},
      {"a revert",
       {QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("HEAD~1")},
       [this] { return QStringLiteral("Reverting %1 of main").arg(shortId("HEAD~1")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh repository, as an unfinished merge would get in the way of the next
    // command. The first pass replaces the repository made before the test body ran.
    TearDown();
    SetUp();
    makeDivergedBranches();
    if (c.name == std::string("a revert")) {
      // A second change of f.txt on main makes reverting the first conflict.
      write(QStringLiteral("f.txt"), "ours again\n");
      commitAll(QStringLiteral("again"));
    }
    if (!c.command.isEmpty()) {
      int exitCode = 0;
      git(c.command, &exitCode);
      // A failing exit is the wanted result: git has stopped at a conflict. Had the command
      // succeeded, nothing would be in progress to summarise.
      ASSERT_NE(exitCode, 0);
    }
    const QString expected = c.expected();
    open(expected);
    EXPECT_EQ(view->label()->text(), QString());
    window->show();
    EXPECT_EQ(view->label()->text(), expected);
  }
}

TEST_F(StateSummaryViewTest, FollowsDefaultRefreshesThroughOneSubscription) {
  write(QStringLiteral("f.txt"), "base\n");
  commitAll();
  open(QString());
  window->show();
  const std::shared_ptr<SummaryTracker> tracker = document->repositoryController()->summaryTracker();
  tracker->setSummary(QStringLiteral("Bisecting\u2026"));
  // The text alone changes nothing.
  EXPECT_EQ(view->label()->text(), QString());

  QSignalSpy updates(view, &StateSummaryView::summaryUpdated);
  // Hiding and showing makes the view appear a second time, which reads the tracker's current text
  // and signals exactly once.
  view->hide();
  view->show();
  EXPECT_EQ(updates.count(), 1);
  EXPECT_EQ(view->label()->text(), QStringLiteral("Bisecting\u2026"));

  tracker->setSummary(QStringLiteral("Applying mailbox\u2026"));
  document->refresh(RefreshTrigger::manual, RefreshContext::manual);
  ASSERT_TRUE(pumpMainUntil([&] { return updates.count() >= 2; }));
  EXPECT_EQ(view->label()->text(), QStringLiteral("Applying mailbox\u2026"));
  // Two appearances, still one subscription: one refresh, one update.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  // One update came from the second appearance and one from the refresh. If each appearance
  // subscribed anew, the same refresh would signal twice and the count would be 3.
  EXPECT_EQ(updates.count(), 2);

  // A view released while a refresh is pending updates nothing.
  document->refresh(RefreshTrigger::manual, RefreshContext::manual);
  // Deleting the child takes it out of its window, so TearDown() does not delete it again. The
  // wait below is twice the refresh throttle, which lets the pending refresh fall due with the
  // view gone.
  delete view;
  ASSERT_TRUE(pumpMainPastTimer(RepositoryDocument::kRefreshThrottle * 2));
}

TEST(StateSummaryView, OutsideARepositoryWindowTheLabelIsEmpty) {
  QWidget window;
  auto* view = new StateSummaryView(&window);
  // The text set by hand makes the check meaningful: appearing must clear the label, not merely
  // leave it empty.
  view->label()->setText(QStringLiteral("stale"));
  window.show();
  EXPECT_EQ(view->label()->text(), QString());
}
