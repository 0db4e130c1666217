#include "GitCore/git/Commit.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryCache.h"
#include "GitCore/git/RepositoryLifecycleManager.h"
#include "GitCore/git/Tree.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/MappedFiles.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vantry;

namespace {

using test::S;

// A repository whose objects all lie in one pack, so that an open one maps
// the pack's index.
struct PackedRepo {
  PackedRepo() {
    repo.commitFile(S("a.txt"), S("first\n"), S("first"));
    head = repo.commitFile(S("a.txt"), S("second\n"), S("second"));
    repo.git({S("repack"), S("-a"), S("-d"), S("-q")});
    repo.git({S("prune")});
  }
  QString packFolder() const { return QFileInfo(repo.path()).canonicalFilePath() + S("/.git/objects/pack/"); }
  // Whether this process maps any file of the pack folder.
  bool packMapped() const { return test::residentKilobytesOfMapsUnder(::getpid(), packFolder()) >= 0; }

  test::GitRepo repo;
  QString head;
};

// What a request of a service reads: its commit's message and tree, from
// the pack.
QString readHead(const std::shared_ptr<Repository>& repository, const QString& head) {
  const std::optional<Commit> commit = repository->commit(*OID::fromUnsafeRawValue(head));
  if (!commit) return QString();
  return commit->message().trimmed() + QLatin1Char(' ') + commit->tree().oid().rawValue();
}

}  // namespace

// A release at rest on one thread while a request on another looks its
// repository up, reads from it and lets it go: the release frees only a
// repository nothing else holds, so the request never reads a freed handle,
// and whatever it finds answers as the one cached before.
TEST(RepositoryCache, AReleaseRacingARequestFreesOnlyWhatNoRequestHolds) {
  PackedRepo packed;
  const QString expected = readHead(Repository::make(packed.repo.url(), false), packed.head);
  ASSERT_FALSE(expected.isEmpty());

  enum class Step { beforeLookUp, afterLookUp, afterRead, afterLettingGo };
  struct Case {
    const char* name;
    Step releaseAt;
    // Whether the repository the request used is freed by the end.
    bool requestsRepositoryFreed;
  };
  const std::vector<Case> cases = {
      {"released before the request looks it up", Step::beforeLookUp, false},
      {"released while the request holds it, before reading", Step::afterLookUp, false},
      {"released while the request holds it, after reading", Step::afterRead, false},
      {"released after the request let it go", Step::afterLettingGo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A repository cached by an earlier request, which holds it no more.
    std::weak_ptr<Repository> earlier = RepositoryCache::repository(packed.repo.url(), false);
    ASSERT_FALSE(earlier.expired());

    test::Gate lookUp;
    test::Gate read;
    test::Gate letGo;
    std::atomic<int> reached{0};
    std::weak_ptr<Repository> used;
    QString answer;
    std::thread request([&] {
      lookUp.wait();
      std::shared_ptr<Repository> repository = RepositoryCache::repository(packed.repo.url(), false);
      used = repository;
      reached = 1;
      read.wait();
      answer = readHead(repository, packed.head);
      reached = 2;
      letGo.wait();
      repository.reset();
      reached = 3;
    });
    const auto stepTo = [&](test::Gate& gate, int step) {
      gate.open();
      ASSERT_TRUE(test::waitUntil([&] { return reached >= step; }));
    };
    const auto releaseIf = [&](Step step) {
      if (c.releaseAt == step) RepositoryCache::shared().removeUnusedObjects();
    };
    releaseIf(Step::beforeLookUp);
    // Nothing held the earlier one: it went with its pack index.
    if (c.releaseAt == Step::beforeLookUp) {
      EXPECT_TRUE(earlier.expired());
      EXPECT_FALSE(packed.packMapped());
    }
    stepTo(lookUp, 1);
    releaseIf(Step::afterLookUp);
    stepTo(read, 2);
    releaseIf(Step::afterRead);
    stepTo(letGo, 3);
    request.join();
    releaseIf(Step::afterLettingGo);

    EXPECT_EQ(answer, expected);
    EXPECT_EQ(used.expired(), c.requestsRepositoryFreed);
    // A repository that survived the release is still the cached one.
    if (!c.requestsRepositoryFreed) {
      EXPECT_EQ(RepositoryCache::repository(packed.repo.url(), false), used.lock());
    }
    // Reopened or not, it answers as before.
    EXPECT_EQ(readHead(RepositoryCache::repository(packed.repo.url(), false), packed.head), expected);
    RepositoryCache::shared().removeAllObjects();
  }
}

// A release gives back the pack index and windows of the repositories it
// frees; one still held elsewhere stays mapped and cached, and the next
// look-up of a freed one opens it again and reads as before.
TEST(RepositoryCache, AReleasedRepositoryGoesWithItsPackAndIsReopenedOnDemand) {
  PackedRepo packed;
  PackedRepo held;
  const std::shared_ptr<Repository> holder = RepositoryCache::repository(held.repo.url(), false);
  std::weak_ptr<Repository> released = RepositoryCache::repository(packed.repo.url(), false);
  const QString expected = readHead(released.lock(), packed.head);
  ASSERT_FALSE(expected.isEmpty());
  ASSERT_TRUE(packed.packMapped());
  ASSERT_FALSE(readHead(holder, held.head).isEmpty());
  ASSERT_TRUE(held.packMapped());

  RepositoryCache::shared().removeUnusedObjects();
  EXPECT_TRUE(released.expired());
  EXPECT_FALSE(packed.packMapped());
  EXPECT_TRUE(held.packMapped());
  EXPECT_EQ(RepositoryCache::repository(held.repo.url(), false), holder);

  const std::shared_ptr<Repository> reopened = RepositoryCache::repository(packed.repo.url(), false);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(readHead(reopened, packed.head), expected);
  EXPECT_TRUE(packed.packMapped());
  // A repository a caller reached through the registry alone is held too.
  const std::shared_ptr<Repository> registered =
      RepositoryLifecycleManager::shared().openRepository(packed.repo.url(), false);
  EXPECT_EQ(registered, reopened);
  RepositoryCache::shared().removeAllObjects();
}

// Requests on other threads look the repository up and read it while
// releases run one after another: every read answers, none meets a freed
// handle (the sanitizer build would catch one).
TEST(RepositoryCache, RequestsKeepAnsweringWhileReleasesRun) {
  PackedRepo packed;
  const QString expected = readHead(RepositoryCache::repository(packed.repo.url(), false), packed.head);
  RepositoryCache::shared().removeAllObjects();
  constexpr int kReads = 200;
  std::atomic<int> wrong{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> requests;
  for (int t = 0; t < 3; ++t) {
    requests.emplace_back([&] {
      for (int i = 0; i < kReads; ++i) {
        if (readHead(RepositoryCache::repository(packed.repo.url(), false), packed.head) != expected) ++wrong;
      }
      ++finished;
    });
  }
  while (finished < 3) RepositoryCache::shared().removeUnusedObjects();
  for (std::thread& request : requests) request.join();
  EXPECT_EQ(wrong, 0);
  RepositoryCache::shared().removeAllObjects();
}
