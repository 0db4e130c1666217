/*
 * Opens real on-disk repositories through the cache, the registry and the factory, and checks who
 * owns the resulting object, how its lock nests and when its change is posted. The cache asks the
 * registry, and the registry shares one live object per URL without owning it, so several tests
 * hold a shared pointer on purpose or drop it to watch the object go. Cache, registry,
 * notification center and libgit2's initialisation count belong to the whole process; tests
 * therefore compare against a count taken first and empty the cache when they have filled it.
 * Posts from a worker arrive only when the test pumps the main loop.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryCache.h"
#include "GitCore/git/RepositoryLifecycleManager.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace vantry;

namespace {

// libgit2's count of initialisations: one more init answers it plus one.
int libgitInitCount() {
  // The shutdown undoes the probing init, so asking does not change the count: with two
  // initialisations alive the init returns 3 and the answer is 2.
  const int count = git_libgit2_init();
  git_libgit2_shutdown();
  return count - 1;
}

}  // namespace

TEST(Repository, OpensSharedObjectsPerUrl) {
  test::GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));

  const std::shared_ptr<Repository> viaCache = RepositoryCache::repository(repo.url(), false);
  ASSERT_TRUE(viaCache);
  EXPECT_EQ(RepositoryCache::repository(repo.url(), false), viaCache);
  // The cache found it in the registry, which hands the same object out.
  EXPECT_EQ(RepositoryLifecycleManager::shared().openRepository(repo.url(), false), viaCache);
  EXPECT_EQ(viaCache->url(), repo.url());
  EXPECT_EQ(viaCache->name(), QFileInfo(repo.path()).fileName());
  EXPECT_EQ(viaCache->repository(), viaCache);

  // A URL that differs only by a trailing slash is another key.
  const QUrl slashed = QUrl::fromLocalFile(repo.path() + QLatin1Char('/'));
  const std::shared_ptr<Repository> other = RepositoryCache::repository(slashed, false);
  ASSERT_TRUE(other);
  EXPECT_NE(other, viaCache);
  EXPECT_FALSE(*other == *viaCache);
  EXPECT_EQ(other->name(), viaCache->name());

  // Dropped from the cache but still owned: the registry finds it again.
  RepositoryCache::shared().removeAllObjects();
  // This works only because viaCache still owns the object; the registry alone would have let it
  // go.
  EXPECT_EQ(RepositoryCache::repository(repo.url(), false), viaCache);
  RepositoryCache::shared().removeAllObjects();
}

TEST(Repository, RegistryDoesNotKeepRepositoriesAlive) {
  test::GitRepo repo;
  // Taken as a baseline, since other code in the process may hold initialisations of its own.
  const int initsBefore = libgitInitCount();
  std::weak_ptr<Repository> weak;
  {
    // The registry is asked directly, so that the cache does not hold the object past the end of
    // this block.
    std::shared_ptr<Repository> first =
        RepositoryLifecycleManager::shared().openRepository(repo.url(), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(libgitInitCount(), initsBefore + 1);
    weak = first;
  }
  EXPECT_TRUE(weak.expired());
  // Released: the handle went and libgit2's initialisation was balanced.
  EXPECT_EQ(libgitInitCount(), initsBefore);
  // An expired entry must not block the URL: opening it again makes a new object.
  EXPECT_TRUE(RepositoryLifecycleManager::shared().openRepository(repo.url(), false));
}

TEST(Repository, OpeningFailuresThrowAndLeaveNothingBehind) {
  test::GitRepo repo;
  repo.commitFile(QStringLiteral("src/main.c"), QStringLiteral("int main;\n"), QStringLiteral("first"));
  test::LogCapture log;
  // The fixture's repository is not opened here, so every opening attempt below must bring the
  // count back to this value.
  const int initsBefore = libgitInitCount();
  struct Case {
    const char* name;
    QUrl url;
  };
  const std::vector<Case> cases = {
      // Parent folders are not searched.
      {"subfolder of a working tree", QUrl::fromLocalFile(repo.filePath(QStringLiteral("src")))},
      {"missing path", QUrl::fromLocalFile(repo.filePath(QStringLiteral("missing")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own errors; without the clear the second one would see the first one's
    // as well.
    log.clear();
    EXPECT_THROW(RepositoryCache::repository(c.url, false), LibGitError);
    // The exception must unwind any lock section that was entered, or later work on this thread
    // would look nested.
    EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
    EXPECT_EQ(libgitInitCount(), initsBefore);
    EXPECT_EQ(log.libgitErrors().size(), 1u);
  }
}

TEST(Repository, CreateMakesFoldersAndAWorkingTree) {
  test::GitRepo folder(false);
  const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("new/deeper/repo")));
  {
    // Neither new nor deeper exists yet, so creating has to make the parents too. The block
    // releases the object before the result is opened again.
    const std::shared_ptr<Repository> created = Repository::make(url, true);
    ASSERT_TRUE(created);
    // A bare repository has no working folder, so a path here shows that this one is not bare.
    EXPECT_FALSE(created->workdirPath().isEmpty());
  }
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("new/deeper/repo/.git"))));
  // Opening without the create flag succeeds only if the first step left a complete repository on
  // disk.
  EXPECT_TRUE(Repository::make(url, false));
}

TEST(Repository, LockSectionsNestAndCountDepth) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  std::vector<int> depths;
  depths.push_back(Repository::lockDepthOfCurrentThread());
  // The inner section takes the same lock on the same thread, which would deadlock if the lock
  // were not recursive.
  repository->withLock([&] {
    depths.push_back(Repository::lockDepthOfCurrentThread());
    repository->withLock([&] { depths.push_back(Repository::lockDepthOfCurrentThread()); });
    depths.push_back(Repository::lockDepthOfCurrentThread());
  });
  depths.push_back(Repository::lockDepthOfCurrentThread());
  // The values read in order: outside 0, in the outer section 1, in the inner 2, back in the outer
  // 1, outside again 0.
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 1, 0}));

  // A throwing body leaves the depth and the lock as they were.
  EXPECT_THROW(repository->withLock([]() -> int { throw std::runtime_error("body"); }), std::runtime_error);
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
  bool otherThreadGotLock = false;
  // Asked from another thread because the lock is recursive: this thread could take it again even
  // if the throwing body had left it held.
  std::thread([&] {
    otherThreadGotLock = repository->lock().tryLock();
    // The thread that took the lock has to give it back, before it ends.
    if (otherThreadGotLock) repository->lock().unlock();
  }).join();
  EXPECT_TRUE(otherThreadGotLock);

  // One decrement too many stops at 0 instead of making the depth negative.
  Repository::decrementLockDepthOfCurrentThread();
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
  // The body's return value is passed through withLock.
  EXPECT_EQ(repository->withLock([] { return 42; }), 42);
}

TEST(Repository, PostsDidChangeOnTheMainThread) {
  test::GitRepo repo;
  test::GitRepo otherRepo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::shared_ptr<Repository> other = Repository::make(otherRepo.url(), false);
  ASSERT_TRUE(repository && other);

  std::vector<std::shared_ptr<Repository>> received;
  std::vector<bool> onMain;
  // The callbacks write to these locals by reference, so the vectors are declared before the
  // subscription and outlive it.
  platform::Subscription subscription =
      repository->changePublisher([&](const std::shared_ptr<Repository>& changed) {
        received.push_back(changed);
        onMain.push_back(platform::DispatchQueue::isMainThread());
      });
  const void* postedObject = nullptr;
  // With no object given the observer hears every repository's post, which lets the test tell a
  // filtered post from one never made.
  platform::Subscription raw = platform::NotificationCenter::defaultCenter().addObserver(
      QStringLiteral("Repository.didChange"), nullptr,
      [&](const platform::Notification& notification) { postedObject = notification.object.get(); });

  repository->postDidChange();
  // On the main thread the post is made at once: nothing has been pumped yet and the callback has
  // already run.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], repository);
  EXPECT_EQ(postedObject, repository.get());

  // Another repository's change is not this one's.
  other->postDidChange();
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(postedObject, other.get());

  // From a worker the post waits for nothing: it is made once the main
  // thread runs its loop again, there.
  EXPECT_TRUE(test::returnsWithoutMainLoop([&] { repository->postDidChange(); }));
  // Still one, because the main loop has not run since the worker's call returned.
  EXPECT_EQ(received.size(), 1u);
  ASSERT_TRUE(test::pumpMainUntil([&] { return received.size() == 2; }));
  EXPECT_TRUE(onMain[1]);

  // A repository gone before the main thread runs is posted for no more.
  {
    test::GitRepo gone;
    std::shared_ptr<Repository> goneRepository = Repository::make(gone.url(), false);
    ASSERT_TRUE(goneRepository);
    EXPECT_TRUE(test::returnsWithoutMainLoop([&] { goneRepository->postDidChange(); }));
    // Drops the test's last owner while the worker's post is still waiting for the main loop.
    goneRepository.reset();
  }
  // Cleared because the earlier posts left an address here, which would hide whether a new one
  // arrived.
  postedObject = nullptr;
  bool markerRan = false;
  // The marker is queued behind the pending post. Once it has run, that post has had its turn, so
  // a null postedObject means it was skipped rather than late.
  platform::DispatchQueue::main().async([&] { markerRan = true; });
  ASSERT_TRUE(test::pumpMainUntil([&] { return markerRan; }));
  EXPECT_EQ(postedObject, nullptr);

  subscription.cancel();
  repository->postDidChange();
  EXPECT_EQ(received.size(), 2u);
}

TEST(Repository, ConcurrentOpenersOfOneUrlShareTheRepository) {
  test::GitRepo repo;
  const QUrl url = QUrl::fromLocalFile(repo.path() + QStringLiteral("/."));
  // Sized before the threads start: each writes only its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<std::shared_ptr<Repository>> opened(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < opened.size(); ++i) {
    // The index is captured by value, since the loop changes it while the threads are running.
    threads.emplace_back([&, i] { opened[i] = RepositoryCache::repository(url, false); });
  }
  // Joining first makes the writes of all threads visible to the comparisons below.
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(opened[0]);
  for (const std::shared_ptr<Repository>& repository : opened) EXPECT_EQ(repository, opened[0]);
  RepositoryCache::shared().removeAllObjects();
}

// Opening a repository leaves the process's pack windows bounded (as a
// service bounds its own), so that a walk over a large pack's trees does not
// keep every page it read resident.
TEST(Repository, OpeningBoundsThePackWindows) {
  test::GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  // The returned pointer lasts only for this statement, so the limits are read after it has been
  // released and must outlast it.
  ASSERT_TRUE(Repository::make(repo.url(), false));
  size_t windowSize = 0;
  size_t mappedLimit = 0;
  git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &windowSize);
  git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &mappedLimit);
  EXPECT_GT(windowSize, 0u);
  // 16 shifted left by 20 is 16777216 bytes, or 16 MiB; the limit for all windows together is 64
  // MiB.
  EXPECT_LE(windowSize, size_t(16) << 20);
  EXPECT_LE(mappedLimit, size_t(64) << 20);
  // The total must leave room for at least one whole window.
  EXPECT_GE(mappedLimit, windowSize);
}
