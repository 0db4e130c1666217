/*
 * Drives a CommitDiffManager against a temporary repository and a real service process, and checks
 * which results reach which requester. The fixture commits the test data, opens the repository and
 * makes the manager; a test then subscribes an inbox for a requester before it sends the request.
 * Results are published on the main queue, so nothing arrives until a test pumps it. Several tests
 * stop or kill the service process to tell cached answers, repeated requests and finished requests
 * apart.
 */
#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/git/OID.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "platform/DispatchQueue.h"
#include "tests/Services/ServiceTestSupport.h"
#include "tests/common/LooseObjectDamage.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <functional>

using namespace vantry;
using namespace vantry::test;

namespace {

// The least a controller needs to run: refreshes do nothing, and the refresh publisher hands out
// empty subscriptions and never emits.
class TestDelegate final : public RepositoryControllerDelegate {
 public:
  void refresh(RefreshTrigger, RefreshContext) override {}
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger) override {
    return platform::Publisher<platform::Notification>([](auto) { return platform::Subscription(); });
  }
  void reloadCommitList(std::uint8_t) override {}
  bool allowsCommitIndexing() const override { return false; }
  std::shared_ptr<IndexOverlayStatusProtocol> makeIndexOverlayStatus() override { return nullptr; }
  std::shared_ptr<OverlayWindowStateProtocol> overlayWindowState() const override { return nullptr; }
  // The line budget that decides whether a commit is cut. The small commit adds 5 lines and fits;
  // the one named cut adds 3 * 30 = 90 and does not.
  int maxVisibleLineCount() const override { return 10; }
  void messageDidChange() override {}
};

// Its id stays the same for its whole life, which is what lets a test build an answer addressed to
// it. The destructor runs on whichever thread drops the last reference, so the callback shows who
// held the requester longest.
class Requester final : public CommitDiffRequester {
 public:
  Requester() = default;
  // `destroyed` is told the thread the requester ends on.
  explicit Requester(std::function<void(QThread*)> destroyed) : m_destroyed(std::move(destroyed)) {}
  ~Requester() override {
    if (m_destroyed) m_destroyed(QThread::currentThread());
  }
  QUuid commitRequesterID() const override { return m_id; }

 private:
  const QUuid m_id = QUuid::createUuid();
  std::function<void(QThread*)> m_destroyed;
};

// Runs the main queue until what was posted to it before now has run.
bool drainMainQueue() {
  // The flag is shared with the posted block because the wait may give up first; the block can
  // then still run after this function has returned.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  platform::DispatchQueue::main().async([ran] { *ran = true; });
  return pumpMainUntil([ran] { return ran->load(); });
}

// Signal 0 delivers nothing and only asks whether the process exists. A process that has died but
// has not been reaped still exists for kill, so this turns true only after the reaping. Other
// errors, such as a lack of permission, do not count as gone.
bool vanishes(pid_t pid) {
  return pumpMainUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 10s);
}

class CommitDiffManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.commitFile(QStringLiteral("base.txt"), QStringLiteral("base\n"), QStringLiteral("base"));
    small = commitFiles(repo, 1, 5, QStringLiteral("small"));
    other = commitFiles(repo, 2, 5, QStringLiteral("other"));
    cut = commitFiles(repo, 3, 30, QStringLiteral("cut"));
    controller = RepositoryController::make(delegate);
    controller->openRepository(repo.url(), false);
    manager = CommitDiffManager::make(controller);
  }

  // Every result published to `requester` from now on.
  std::shared_ptr<Inbox<InternalCommitDiffResult>> collect(const std::shared_ptr<Requester>& requester) {
    // The callback shares ownership of the inbox, and the fixture keeps the subscription, so a
    // result that arrives after the test's own pointer has gone still has a place to land.
    auto inbox = std::make_shared<Inbox<InternalCommitDiffResult>>();
    subscriptions.push_back(manager->resultPublisher(requester).subscribe(
        [inbox](const InternalCommitDiffResult& result) { inbox->push(result); }));
    return inbox;
  }

  // Whether a result for `sha` whose deltas are all complete arrives.
  static bool waitForWhole(Inbox<InternalCommitDiffResult>& inbox, const QString& sha, std::size_t deltas) {
    return pumpMainUntil(
        [&] {
          // The whole list is scanned on each poll, so the result may arrive in any position. The
          // delta count has to be compared as well: a failed result has no deltas, and none_of
          // over an empty list is true, which would make it pass for a complete one.
          for (const InternalCommitDiffResult& result : inbox.items()) {
            if (result.commitSHA() != sha || result.diff().size() != deltas) continue;
            if (std::none_of(result.diff().begin(), result.diff().end(),
                             [](const Delta& delta) { return delta.isTruncated(); })) {
              return true;
            }
          }
          return false;
        },
        30s);
  }

  // Members are destroyed in reverse order: the subscriptions end first, then the fixture's hold
  // on the manager and the controller is dropped, and the repository goes last. Keep the
  // repository declared before whatever reads from it.
  GitRepo repo;
  QString small, other, cut;
  std::shared_ptr<TestDelegate> delegate = std::make_shared<TestDelegate>();
  std::shared_ptr<RepositoryController> controller;
  std::shared_ptr<CommitDiffManager> manager;
  std::vector<platform::Subscription> subscriptions;
};

}  // namespace

TEST_F(CommitDiffManagerTest, ACutAnswerIsReplacedByTheWholeOneWhichIsThenServedFromTheCache) {
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(cut, DiffContext::commit, requester);
  ASSERT_TRUE(waitForWhole(*results, cut, 3));
  const std::vector<InternalCommitDiffResult> first = results->items();
  ASSERT_EQ(first.size(), 2u) << "the cut answer, then the whole one";
  EXPECT_NE(first.front(), first.back());

  // With the service gone, only the cache can answer.
  const pid_t pid = manager->serviceProcessIdentifier();
  // This must stop the test when the pid is 0: kill with pid 0 signals the caller's whole process
  // group, the test program included.
  ASSERT_NE(pid, 0);
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(vanishes(pid));
  // The process being gone and the manager having noticed it are two events. Without this wait the
  // request below could still be sent over the old connection, and the last check could read the
  // old pid.
  ASSERT_TRUE(pumpMainUntil([&] { return manager->serviceProcessIdentifier() == 0; }));
  manager->requestDeltas(cut, DiffContext::commit, requester);
  // Checked before the queue is pumped again: even a cached result must not be delivered from
  // inside requestDeltas.
  EXPECT_EQ(results->items().size(), 2u) << "a cache hit is published on the main queue";
  ASSERT_TRUE(pumpMainUntil([&] { return results->items().size() == 3; }));
  EXPECT_EQ(results->items().back(), first.back());
  EXPECT_EQ(manager->serviceProcessIdentifier(), 0) << "nothing was sent";
}

TEST_F(CommitDiffManagerTest, EachRequesterSeesOnlyTheAnswersToItsOwnRequests) {
  auto one = std::make_shared<Requester>();
  auto two = std::make_shared<Requester>();
  auto resultsOne = collect(one);
  auto resultsTwo = collect(two);
  // The two commits differ in their number of deltas, one and two, and both requests may be under
  // way at once, so a mixed-up answer would show in the wrong inbox.
  manager->requestDeltas(small, DiffContext::commit, one);
  manager->requestDeltas(other, DiffContext::commit, two);
  ASSERT_TRUE(waitForWhole(*resultsOne, small, 1));
  ASSERT_TRUE(waitForWhole(*resultsTwo, other, 2));
  for (const auto& result : resultsOne->items()) EXPECT_EQ(result.commitSHA(), small);
  for (const auto& result : resultsTwo->items()) EXPECT_EQ(result.commitSHA(), other);
}

TEST_F(CommitDiffManagerTest, AnswersThatDoNotMatchTheLatestRequestAreDropped) {
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(small, DiffContext::commit, requester);
  ASSERT_TRUE(waitForWhole(*results, small, 1));
  // This first answer fills the cache and leaves the small commit as the requester's latest
  // request, which the cases below are measured against.
  const InternalCommitDiffResult whole = results->items().back();

  struct Case {
    const char* name;
    QString sha;
    QString context;
    DiffResolverStatus status;
    bool published;
  };
  // Each case but the last differs from the latest request in one respect. The context is matched
  // by its exact spelling, so "Commit" with a capital names no context and the answer is dropped.
  // The last case matches the request and is published, though its own list of deltas is empty.
  const std::vector<Case> cases = {
      {"another commit", other, QStringLiteral("commit"), DiffResolverStatus::full, false},
      {"another context", small, QStringLiteral("stash"), DiffResolverStatus::full, false},
      {"no context", small, QStringLiteral("Commit"), DiffResolverStatus::full, false},
      {"a late cut answer", small, QStringLiteral("commit"), DiffResolverStatus::visibleLines, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = results->items().size();
    // The answer is handed to the manager directly, as if the service had sent it, with no deltas
    // and a line count of 0.
    manager->handleDiff(
        CommitDiffWrapper(c.sha, requester->commitRequesterID(), false, c.context, {}, 0, c.status));
    // Waiting for a count cannot show that nothing was published. Draining the queue can, as a
    // result posted by handleDiff would have run before the drain's own block.
    ASSERT_TRUE(drainMainQueue());
    ASSERT_EQ(results->items().size(), before + (c.published ? 1 : 0));
    // The cached complete list stands in for the cut one.
    if (c.published) {
      EXPECT_EQ(results->items().back(), whole);
    }
  }
}

TEST_F(CommitDiffManagerTest, AServiceKilledInTheMiddleIsRestartedAndTheRequestSentAgain) {
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(small, DiffContext::commit, requester);
  ASSERT_TRUE(waitForWhole(*results, small, 1));
  const pid_t first = manager->serviceProcessIdentifier();
  ASSERT_NE(first, 0);

  // Stopped, the service cannot answer before it dies. The signal takes
  // effect when the kernel next stops the process, not when kill returns.
  ::kill(first, SIGSTOP);
  // The process name in this line stands in parentheses and may itself hold spaces or parentheses,
  // so the search is for the last one. In "123 (name) T 1" the state begins two characters after
  // it, and T means stopped. A file that cannot be opened counts as not stopped yet.
  ASSERT_TRUE(waitUntil([&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(first));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) == "T";
  }));
  // Sent while the service is stopped, so the request is still unanswered when the process is
  // killed. SIGKILL also ends a stopped process, with no need to continue it first.
  manager->requestDeltas(cut, DiffContext::commit, requester);
  ::kill(first, SIGKILL);
  ASSERT_TRUE(waitForWhole(*results, cut, 3));
  // Read after the answer has come, when the new process must already be running.
  const pid_t second = manager->serviceProcessIdentifier();
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
}

TEST_F(CommitDiffManagerTest, CompletesATruncatedDeltaInProcess) {
  // 30 files of 100 lines make 3000 added lines, enough that even the second answer leaves some
  // deltas as placeholders.
  const QString large = commitFiles(repo, 30, 100, QStringLiteral("large"));
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(large, DiffContext::commit, requester);
  ASSERT_TRUE(pumpMainUntil([&] { return results->items().size() >= 2; }, 30s));
  const InternalCommitDiffResult whole = results->items().back();
  const std::vector<Delta>& diff = whole.diff();
  const auto truncated =
      std::find_if(diff.begin(), diff.end(), [](const Delta& delta) { return delta.isTruncated(); });
  ASSERT_NE(truncated, diff.end()) << "the whole answer keeps placeholders past the line budget";
  // The position is kept because completing a delta publishes the full list again with the
  // completed delta in the same place.
  const std::size_t index = std::size_t(truncated - diff.begin());
  const OID oid = *OID::fromUnsafeRawValue(large);

  // The first delta is already complete and must cause no result; only the truncated one may. That
  // is why the count goes from two to three and not to four.
  manager->completeTruncatedDelta(diff.front(), oid, DiffContext::commit, requester);
  manager->completeTruncatedDelta(*truncated, oid, DiffContext::commit, requester);
  ASSERT_TRUE(pumpMainUntil([&] { return results->items().size() == 3; }));
  // The third result alone would not rule out a fourth that is slower, so the queue runs a little
  // longer before the count is checked again.
  pumpMainFor(200ms);
  ASSERT_EQ(results->items().size(), 3u) << "a complete delta is left alone";
  const Delta completed = results->items().back().diff()[index];
  EXPECT_FALSE(completed.isTruncated());
  ASSERT_EQ(completed.patch.hunks.size(), 1u);
  EXPECT_EQ(completed.patch.hunks.front().lines.size(), 100u);
  EXPECT_EQ(completed.newFile->path, truncated->newFile->path);
}

// A commit whose tree cannot be read is published as a result that carries
// the failure and no deltas, and ends the request: the service going away
// afterwards sends nothing again.
TEST_F(CommitDiffManagerTest, AFailedDiffIsPublishedWithItsFailureAndEndsTheRequest) {
  const QString damaged =
      repo.commitFile(QStringLiteral("damaged.txt"), QStringLiteral("content\n"), QStringLiteral("damaged"));
  const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
  // The tree keeps its id and its path, but only the first half of its compressed bytes is written
  // back, so the object is found and then fails while it is being read.
  const QByteArray stored = fileBytes(looseObjectPath(repo, tree));
  replaceLooseObject(repo, tree, stored.left(stored.size() / 2));
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(damaged, DiffContext::commit, requester);
  // waitForWhole would not do here, as it looks for a given number of deltas and a failed result
  // has none.
  ASSERT_TRUE(pumpMainUntil([&] { return !results->items().empty(); }, 30s));
  const InternalCommitDiffResult failed = results->items().back();
  EXPECT_EQ(failed.commitSHA(), damaged);
  EXPECT_TRUE(failed.diff().empty());
  ASSERT_TRUE(failed.failure());
  EXPECT_EQ(failed.failure()->kind(), DiffFailure::Kind::damagedTree);
  EXPECT_EQ(failed.failure()->object(), tree);
  EXPECT_TRUE(failed.failure()->reason().contains(QStringLiteral("ends before its zlib stream does")))
      << failed.failure()->reason().toStdString();

  const pid_t pid = manager->serviceProcessIdentifier();
  ASSERT_NE(pid, 0);
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(vanishes(pid));
  // Once the manager has seen the loss, a request it still held would be due to be sent again, so
  // the count at the end means something only after this point.
  ASSERT_TRUE(pumpMainUntil([&] { return manager->serviceProcessIdentifier() == 0; }));
  // A request of another requester starts the service again; a failed
  // request still held would be sent ahead of it, and answered first.
  auto control = std::make_shared<Requester>();
  auto controlResults = collect(control);
  manager->requestDeltas(other, DiffContext::commit, control);
  ASSERT_TRUE(pumpMainUntil([&] { return !controlResults->items().empty(); }, 30s));
  EXPECT_EQ(results->items().size(), 1u) << "the failed request was sent again";
}

// A requester that goes away while its request waits ends then, on the
// thread that let it go: the answer, whole or failed, arrives on the
// connection's thread, which must never hold the last reference to it (a
// document, whose timers are the main thread's).
TEST_F(CommitDiffManagerTest, ARequesterLetGoWhileItsRequestWaitsEndsAtOnceOnItsThread) {
  struct Case {
    const char* name;
    QString sha;
    bool fails;
  };
  // Forty times the digit 1 has the form of an object id but names no commit in the repository,
  // which gives the failing case.
  const std::vector<Case> cases = {
      {"a whole answer", other, false},
      {"a failure", QString(40, QLatin1Char('1')), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Atomic because a requester kept too long would be destroyed on the connection's thread while
    // this one reads the value.
    std::atomic<QThread*> endedOn{nullptr};
    auto requester = std::make_shared<Requester>([&endedOn](QThread* thread) { endedOn = thread; });
    manager->requestDeltas(c.sha, DiffContext::commit, requester);
    // This drops the test's only reference. The check that follows does not pump the queue first,
    // so the destructor must have run inside this call; had the request kept a reference, the
    // value would still be null.
    requester.reset();
    EXPECT_EQ(endedOn.load(), QThread::currentThread()) << "the request kept its requester";
    // The answer to the request of the requester gone arrives all the same,
    // and finds nothing to let go.
    ASSERT_TRUE(pumpMainUntil([&] {
      // With the requester gone, the manager's own latest result is polled instead of an inbox.
      // Comparing the commit keeps the second case from accepting the result left by the first.
      const std::optional<InternalCommitDiffResult> result = manager->result();
      return result && result->commitSHA() == c.sha;
    }));
    EXPECT_EQ(manager->result()->failure().has_value(), c.fails);
  }
  // The manager goes on serving.
  auto requester = std::make_shared<Requester>();
  auto results = collect(requester);
  manager->requestDeltas(small, DiffContext::commit, requester);
  EXPECT_TRUE(waitForWhole(*results, small, 1));
}
