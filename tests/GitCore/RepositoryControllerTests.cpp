/*
 * Runs RepositoryController and its trackers against git repositories that the tests create and
 * then change with git commands. Opening a controller makes the status, which publishes snapshots
 * of HEAD and the branches; the reference manager derives its own state from them, and the
 * document is asked to refresh. Much of this arrives later on the main thread, so tests pump the
 * main loop until the awaited value shows instead of reading it straight after a change. Other
 * tests call the snapshot builder, the event classifier or the state computation directly, without
 * waiting for a watcher.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitCore/repository/SubmoduleTracker.h"
#include "GitCore/repository/SummaryTracker.h"
#include "platform/Log.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <future>
#include <thread>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::OpenedRepository;

namespace {

QStringList names(const QList<Branch>& branches) {
  // Keeps the order of the list, so comparing the result with a QStringList checks the order of
  // the branches as well as their names.
  QStringList result;
  for (const Branch& branch : branches) result.append(branch.name());
  return result;
}

}  // namespace

// Two controllers opened on one folder must hand out the same Repository object, and opening a
// controller again on its own folder must leave its trackers in place.
TEST(RepositoryController, OpeningSharesTheRepositoryAndMakesTrackersOnce) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  OpenedRepository first(repo);
  OpenedRepository second(repo);
  ASSERT_TRUE(first.controller->repository());
  EXPECT_EQ(first.controller->repository(), second.controller->repository());

  const auto status = first.controller->status();
  const auto references = first.controller->referenceManager();
  ASSERT_TRUE(status && first.controller->conflictStatus() && references &&
              first.controller->rebaseTracker() && first.controller->summaryTracker());
  // The two locals above keep the first trackers alive across this second open. A replacement
  // could therefore not land at the same address, and equal pointers do mean the same object.
  first.controller->openRepository(repo.url(), false);
  EXPECT_EQ(first.controller->status(), status);
  EXPECT_EQ(first.controller->referenceManager(), references);
}

// An open that throws must leave the controller as `make` returned it: no repository, and none of
// the trackers that need one.
TEST(RepositoryController, FailedOpenKeepsTheCreatedState) {
  GitRepo folder(false);
  auto document = std::make_shared<test::FakeDocument>();
  auto controller = RepositoryController::make(document);
  EXPECT_THROW(controller->openRepository(folder.url(), false), LibGitError);
  EXPECT_FALSE(controller->repository());
  EXPECT_FALSE(controller->status());
  EXPECT_FALSE(controller->conflictStatus());
  EXPECT_FALSE(controller->referenceManager());
  EXPECT_FALSE(controller->summaryTracker());
  // The submodule tracker is the exception: it is there although no open has succeeded.
  EXPECT_TRUE(controller->submoduleTracker());
}

// Only weak pointers leave the inner block, so a strong reference left behind, such as a cycle
// between the controller and a tracker, would keep them from expiring and fail the last check.
TEST(RepositoryController, ReleasingTheControllerReleasesTheTrackers) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  std::weak_ptr<RepositoryController> controller;
  std::weak_ptr<ReferenceManager> references;
  {
    OpenedRepository opened(repo);
    controller = opened.controller;
    references = opened.controller->referenceManager();
    // Gives the open time to reach its first refresh request, so that the controller is let go
    // after work has begun and not before.
    OpenedRepository::waitFor([&] { return !opened.document->requests.empty(); });
  }
  // Work still running holds the trackers until it is back on the main thread.
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return controller.expired() && references.expired(); }));
}

// The marker counts how often the current thread holds the lock: 1 in the outer body, 2 in the
// nested one, 1 again after it and 0 at the end. Taking the lock a second time on the same thread
// must not block, and leaving the inner body must not end the outer hold. No document is needed
// for this.
TEST(RepositoryController, WorkspaceDiffLockCountsNestedHolds) {
  auto controller = RepositoryController::make(nullptr);
  EXPECT_FALSE(RepositoryController::currentThreadHoldsWorkspaceDiffLock());
  controller->withWorkspaceDiffLock([&] {
    EXPECT_TRUE(RepositoryController::currentThreadHoldsWorkspaceDiffLock());
    controller->withWorkspaceDiffLock([] { EXPECT_EQ(RepositoryController::workspaceDiffLockMarker(), 2); });
    EXPECT_TRUE(RepositoryController::currentThreadHoldsWorkspaceDiffLock());
  });
  // The body only throws, so its return type has to be spelled out for the call to be one that
  // yields a value. The exception must reach the caller and still give up the hold, which the next
  // check confirms.
  EXPECT_THROW(controller->withWorkspaceDiffLock([]() -> int { throw std::runtime_error("body"); }),
               std::runtime_error);
  EXPECT_FALSE(RepositoryController::currentThreadHoldsWorkspaceDiffLock());
  // Starts as true, so the final check passes only if the other thread really ran and wrote false.
  bool otherThreadHolds = true;
  controller->withWorkspaceDiffLock([&] {
    // The other thread only asks about the marker and does not take the lock, so waiting for it
    // while holding the lock cannot deadlock.
    std::unique_ptr<QThread> thread(QThread::create(
        [&] { otherThreadHolds = RepositoryController::currentThreadHoldsWorkspaceDiffLock(); }));
    thread->start();
    thread->wait();
  });
  EXPECT_FALSE(otherThreadHolds);
}

// Follows one repository through its HEAD states: no commit yet, on a branch, then detached. Each
// snapshot is built directly, with no controller or watcher involved.
TEST(RepositoryController, SnapshotOfUnbornDetachedAndRemoteHeads) {
  GitRepo repo;
  {
    const auto repository = Repository::make(repo.url(), false);
    const RepositoryControllerState unborn = RepositoryControllerState::build(repository);
    EXPECT_TRUE(unborn.isHEADUnborn);
    EXPECT_FALSE(unborn.headReference);
    EXPECT_FALSE(unborn.currentBranch);
    EXPECT_TRUE(unborn.localBranches.isEmpty());
    // The name comes from the build even when there are no branches; the default-constructed state
    // on the next line has an empty one.
    EXPECT_EQ(unborn.defaultBranchName, QStringLiteral("master"));
    EXPECT_EQ(RepositoryControllerState().defaultBranchName, QString());
  }
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), first});
  // origin/HEAD is only a pointer to origin/main. The snapshot must leave it out, so origin/main
  // is the single entry expected in both remoteBranches and remoteState.
  repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"),
            QStringLiteral("refs/remotes/origin/main")});
  repo.git({QStringLiteral("config"), QStringLiteral("init.defaultBranch"), QStringLiteral("trunk")});
  // Opened after the refs and the setting were written, so that this handle starts from the
  // finished repository.
  const auto repository = Repository::make(repo.url(), false);
  const RepositoryControllerState onMain = RepositoryControllerState::build(repository);
  ASSERT_TRUE(onMain.currentBranch);
  EXPECT_EQ(onMain.currentBranch->name(), QStringLiteral("main"));
  EXPECT_EQ(names(onMain.remoteBranches), QStringList{QStringLiteral("origin/main")});
  EXPECT_EQ(onMain.remoteState.keys(), QStringList{QStringLiteral("origin/main")});
  EXPECT_EQ(onMain.defaultBranchName, QStringLiteral("trunk"));
  EXPECT_TRUE(onMain.firstHeadReflogEntry);
  // In a main working copy the git folder is also the common folder; the linked worktree test
  // below checks that they differ there.
  EXPECT_EQ(onMain.dotGitURL, onMain.commonDirURL);
  // Building twice from an unchanged repository has to give equal states.
  EXPECT_EQ(onMain, RepositoryControllerState::build(repository));

  RepositoryControllerState counted = onMain;
  // The update count takes part in the comparison, so a state with the same branches and HEAD but
  // another count is a different one.
  counted.filesystemUpdateCount = 1;
  EXPECT_FALSE(counted == onMain);

  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
  // Uses the handle opened before the checkout, so the build has to read HEAD anew. A detached
  // HEAD still has a reference, but no current branch.
  const RepositoryControllerState detached = RepositoryControllerState::build(repository);
  EXPECT_TRUE(detached.isHEADDetached);
  EXPECT_TRUE(detached.headReference);
  EXPECT_FALSE(detached.currentBranch);
}

// A linked worktree has a git folder of its own, while its branches live in the common folder of
// the main repository. Watching the worktree alone would miss branches made elsewhere.
TEST(RepositoryController, LinkedWorktreeIsWatchedInItsCommonFolder) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  QTemporaryDir parent;
  // The worktree lies outside the main working copy, so events there do not come from a folder
  // nested in it.
  const QString worktree = parent.path() + QStringLiteral("/wt");
  repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
            QStringLiteral("side"), worktree});
  auto document = std::make_shared<test::FakeDocument>();
  auto controller = RepositoryController::make(document);
  controller->openRepository(QUrl::fromLocalFile(worktree), false);
  ASSERT_TRUE(controller->status());
  const QStringList watched = *controller->status()->watchedPaths();
  // Of the three paths, the one checked by name is the .git folder of the main working copy, where
  // the shared branches are kept.
  EXPECT_EQ(watched.size(), 3) << watched.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(watched.contains(repo.path() + QStringLiteral("/.git")));

  ASSERT_TRUE(
      OpenedRepository::waitFor([&] { return controller->status()->state().currentBranch.has_value(); }));
  const RepositoryControllerState& state = controller->status()->state();
  EXPECT_NE(state.dotGitURL, state.commonDirURL);
  // A branch made from the main working copy is seen by the worktree's
  // controller through the common folder. The folders below a watched one
  // are watched a moment after the open, so a branch made before that is
  // missed: each try makes another until one is seen.
  bool seen = false;
  for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
    // Each try needs a new name, because git refuses to create a branch that already exists.
    const QString branch = QStringLiteral("seen-from-worktree-%1").arg(attempt);
    repo.git({QStringLiteral("branch"), branch});
    // Each try waits up to two seconds, so the eight of them spend about 16 seconds at most in
    // waiting.
    seen = test::pumpMainUntil(
        [&] { return names(controller->referenceManager()->state().localBranches).contains(branch); },
        std::chrono::seconds(2));
  }
  EXPECT_TRUE(seen);
}

// Changes made by the git command, not through the controller, must show up in the reference
// manager's state, in its look-ups by commit and in the source list.
TEST(RepositoryController, OutsideChangesReachTheReferenceState) {
  GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  OpenedRepository opened(repo);
  const auto references = opened.controller->referenceManager();
  // The first input is the status's empty placeholder; wait for a built one.
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return !references->state().localBranches.isEmpty(); }));
  ASSERT_TRUE(references->state().headCommit);
  EXPECT_EQ(references->state().headCommit->oid().rawValue(), first);
  EXPECT_EQ(names(references->state().localBranches), QStringList{QStringLiteral("main")});

  // Later requests are found relative to this count. If three are recorded by now, the commit's
  // own are expected at index 3 for the references and 4 for HEAD.
  const size_t requestsBefore = opened.document->requests.size();
  const QString second =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  ASSERT_TRUE(OpenedRepository::waitFor([&] {
    return references->state().headCommit && references->state().headCommit->oid().rawValue() == second;
  }));
  // The requests get a wait of their own, so the test does not assume that they are in by the time
  // the state shows the new commit.
  ASSERT_TRUE(
      OpenedRepository::waitFor([&] { return opened.document->requests.size() >= requestsBefore + 2; }));
  EXPECT_EQ(opened.document->requests[requestsBefore].first, RefreshTrigger::referencesChange);
  EXPECT_EQ(opened.document->requests[requestsBefore + 1].first, RefreshTrigger::headChange);
  EXPECT_EQ(opened.document->requests[requestsBefore + 1].second, RefreshContext::programmatic);

  // Nothing but a new tag and a moved branch: still seen.
  repo.git({QStringLiteral("branch"), QStringLiteral("side"), first});
  // Two branches are main and the new side. This commit is the older one, so HEAD does not move.
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return references->state().localBranches.size() == 2; }));
  repo.git({QStringLiteral("tag"), QStringLiteral("v1"), first});
  ASSERT_TRUE(
      OpenedRepository::waitFor([&] { return references->tags(*OID::fromRawValue(first)).size() == 1; }));
  // Moves side from the first commit to the second, which git allows because side is not checked
  // out. The number of branches stays at two, so the wait asks for the branches at the second
  // commit: main and side.
  repo.git({QStringLiteral("branch"), QStringLiteral("-f"), QStringLiteral("side"), second});
  EXPECT_TRUE(OpenedRepository::waitFor(
      [&] { return references->localBranches(*OID::fromRawValue(second)).size() == 2; }));
  EXPECT_TRUE(references->remoteBranches(*OID::fromRawValue(second)).isEmpty());

  const auto root = references->sourceListRoot();
  ASSERT_TRUE(root->localBranchesGroup());
  EXPECT_EQ(root->localBranchesGroup()->childCount(), 2);
}

// An explicit update must reach subscribers even when the rebuilt state equals the last one;
// dropping equal states would leave the caller without an answer.
TEST(RepositoryController, ScheduleUpdateRepublishesAnEqualState) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  OpenedRepository opened(repo);
  const auto status = opened.controller->status();
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return status->state().headReference.has_value(); }));
  // Lets updates still on their way from the open arrive before counting starts, so they are less
  // likely to be taken for the requested one.
  test::pumpMainFor(std::chrono::milliseconds(300));
  int deliveries = 0;
  // Declared after the counter it refers to, so the subscription is destroyed first.
  platform::Subscription subscription =
      status->statePublisher().subscribe([&](const RepositoryControllerState&) { ++deliveries; });
  // A copy and not a reference, so the last check compares with the state as it was before the
  // update.
  const RepositoryControllerState before = status->state();
  status->scheduleUpdate();
  // Asks for two, so that a single delivery, such as a current value handed over on subscribing,
  // is not enough.
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return deliveries >= 2; }));
  EXPECT_EQ(status->state(), before);
}

// The counters each give their value as the status starts following them:
// one build answers them all, and a later request gets one of its own.
TEST(RepositoryController, OpeningBuildsTheStateOnce) {
  GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  OpenedRepository opened(repo);
  const auto status = opened.controller->status();
  // The second commit is seen only when asked for.
  status->pauseWatching();
  // Gets one entry for each delivery made once a state has been built. A second build on opening
  // would leave the first commit in it twice and fail the final comparison.
  QStringList builtTips;
  platform::Subscription subscription =
      status->statePublisher().subscribe([&](const RepositoryControllerState& state) {
        // Skips deliveries of the empty placeholder, which say nothing about how often the state
        // was built.
        if (!status->hasBuiltState()) return;
        const auto tip = state.localState.constFind(QStringLiteral("main"));
        // A built state without main is recorded as an empty string, so it shows up in the
        // comparison and the end iterator is not read.
        builtTips.append(tip == state.localState.cend() ? QString() : tip->rawValue());
      });
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return !builtTips.isEmpty(); }));
  const QString second =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  // With watching paused, this request is what brings the second commit into the state.
  status->scheduleUpdate();
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return builtTips.last() == second; }));
  EXPECT_EQ(builtTips, (QStringList{first, second}));
}

// The first flag of the result stands for changes in the git folder, the second for changes in the
// working tree. The events of a case are classified together and give one pair.
TEST(RepositoryController, WatcherSortsEventsByKind) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("tracked.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  // Makes *.log ignored, so the debug.log event below must not count although its path lies in the
  // working tree.
  repo.commitFile(QStringLiteral(".gitignore"), QStringLiteral("*.log\n"), QStringLiteral("ignore"));
  const auto repository = Repository::make(repo.url(), false);
  const QString git = repo.path() + QStringLiteral("/.git/");
  // The cases differ in their paths alone, as every event gets the same two numbers. The files
  // need not exist; several of those named below are never created.
  auto event = [](const QString& path) { return FileEvent(path, 0x1000, 1); };
  struct Case {
    const char* name;
    std::vector<FileEvent> events;
    std::pair<bool, bool> expected;
  };
  // Besides the plain paths, the list holds a sibling that merely starts with "objects", the
  // working tree folder itself, and a name whose characters would be cut or decoded if the path
  // were treated as a URL.
  const std::vector<Case> cases = {
      {"empty", {}, {false, false}},
      {"lock files",
       {event(git + QStringLiteral("index.lock")), event(git + QStringLiteral("HEAD.lock"))},
       {false, false}},
      {"objects",
       {event(git + QStringLiteral("objects/ab/cdef")), event(git + QStringLiteral("objects-x"))},
       {false, false}},
      {"ignored", {event(repo.filePath(QStringLiteral("debug.log")))}, {false, false}},
      {"work tree folder itself", {event(repo.path())}, {false, false}},
      {"reference and tracked file",
       {event(git + QStringLiteral("refs/heads/main")), event(repo.filePath(QStringLiteral("tracked.txt"))),
        event(git + QStringLiteral("index"))},
       {true, true}},
      {"path with # ? % and spaces", {event(repo.filePath(QStringLiteral("a #1?%20 b.txt")))}, {false, true}},
      {"outside", {event(QStringLiteral("/elsewhere/file"))}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RepositoryStatus::classify(c.events, *repository), c.expected);
  }
}

namespace {

// A manager whose state computation a test runs itself.
class ProbeManager : public ReferenceManager {
 public:
  using ReferenceManager::createState;
  using ReferenceManager::mainThreadContext;
  using ReferenceManager::ReferenceManager;
};

}  // namespace

// What the computation needs of the main thread is read there before it
// starts: it ends while the main thread waits for it and serves nothing,
// and the submodule switch it was handed counts.
TEST(RepositoryController, AReferenceStateIsComputedWhileTheMainThreadWaitsForIt) {
  vantry::test::RepositoryWithSubmodule fixture;
  GitRepo& repo = fixture.repo;
  OpenedRepository opened(repo);
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return !opened.document->requests.empty(); }));
  const std::shared_ptr<RepositoryStatus> status = opened.controller->status();
  ASSERT_TRUE(status);
  // A manager apart from the controller's own, so the test decides when and on which thread the
  // state is computed.
  auto manager = std::make_shared<ProbeManager>(opened.controller);
  // Has to come before the context is read below, since the context carries the switch as it was
  // at that moment.
  status->setIncludeSubmodules(true);
  const ReferenceManagerInputState input(status->state());
  const ReferenceManagerContext context = manager->mainThreadContext();
  ASSERT_TRUE(context.repository);
  EXPECT_TRUE(context.includeSubmodules);

  // The async policy forces a thread of its own; a deferred call would run on this one. The lambda
  // refers to locals declared before the future, whose destructor waits for the task, so they
  // outlive it.
  std::future<std::optional<ReferenceManagerState>> computed =
      std::async(std::launch::async, [&] { return manager->createState(input, context); });
  // Blocks without running the main loop. A computation that posted work to the main thread and
  // waited for the answer could not finish here and would run into the 30 seconds.
  ASSERT_EQ(computed.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the computation waits for the main thread";
  const std::optional<ReferenceManagerState> result = computed.get();
  ASSERT_TRUE(result);
  // The one submodule is found because the context had the switch on.
  ASSERT_EQ(result->submodules.size(), 1);
  EXPECT_EQ(result->submodules[0].name, QStringLiteral("sub"));
  // An empty context has no repository, and the computation reports that with an empty optional
  // instead of an empty state.
  EXPECT_FALSE(manager->createState(input, ReferenceManagerContext{})) << "no repository, no state";
}
