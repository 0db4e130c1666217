/*
 * Tests a cache that maps tree ids to trees and walks paths through them. Tree copies share one
 * counted handle, so the number of owners reveals whether the cache still holds a tree, without
 * looking inside it. Failed look-ups are counted through the log instead. The remaining tests
 * cover eviction by count and by cost, look-up by path components, and use from several threads at
 * once.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/git/TreeCache.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vantry;

namespace {

using vantry::test::S;

struct CacheFixture {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  OID rootID = OID::zero();
  OID folderID = OID::zero();

  CacheFixture() {
    // README is only written here; the commit on the next line takes it in too, which gives the
    // root tree its second entry.
    repo.writeFile(S("README"), S("r\n"));
    repo.commitFile(S("a/c/d.txt"), S("d\n"), S("one"));
    repository = Repository::make(repo.url(), false);
    rootID = *OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD^{tree}")}));
    folderID = *OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD:a")}));
  }
};

}  // namespace

// The cache holds a copy of every tree it keeps, so a kept tree's handle has
// one more owner than the test's own copies.
TEST(TreeCache, CachesTreesUntilRemoved) {
  CacheFixture f;
  TreeCache cache(f.repository);
  const std::optional<Tree> first = cache.tree(f.rootID);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->oid(), f.rootID);
  EXPECT_EQ(first->libgitObject().useCount(), 2);
  const std::optional<Tree> hit = cache.tree(f.rootID);
  EXPECT_EQ(first->libgitObject().useCount(), 3) << "a hit shares the cached handle";

  cache.removeAll();
  // Three owners become two: the cache drops its copy, while first and hit keep theirs.
  EXPECT_EQ(first->libgitObject().useCount(), 2);
  const std::optional<Tree> again = cache.tree(f.rootID);
  ASSERT_TRUE(again);
  // The new look-up produced another handle, owned by again and the cache, so the old handle's
  // count does not move.
  EXPECT_EQ(first->libgitObject().useCount(), 2) << "looked up anew";
  EXPECT_EQ(again->libgitObject().useCount(), 2);
  EXPECT_EQ(*again, *first);
}

TEST(TreeCache, MissesAreNotCached) {
  CacheFixture f;
  TreeCache cache(f.repository);
  test::LogCapture log;
  // The commit's id exists in the repository but names no tree, so the look-up fails for its type.
  const OID commit = *OID::fromUnsafeRawValue(f.repo.head());
  EXPECT_FALSE(cache.tree(commit));
  EXPECT_FALSE(cache.tree(commit));
  EXPECT_EQ(log.libgitErrors().size(), 2u) << "each miss asks libgit2 again";
}

TEST(TreeCache, LimitsEvictTheLeastRecentlyUsed) {
  CacheFixture f;
  struct Case {
    const char* name;
    size_t countLimit;
    std::uint64_t costLimit;
  };
  // The root has 2 entries, folder a has 1.
  for (const Case& c : std::vector<Case>{{"count", 1, 0}, {"cost", 0, 2}}) {
    SCOPED_TRACE(c.name);
    TreeCache cache(f.repository);
    cache.setCountLimit(c.countLimit);
    cache.setTotalCostLimit(c.costLimit);
    // The folder is asked for first, which makes it the older entry when the root arrives.
    const Tree folder = *cache.tree(f.folderID);
    const Tree root = *cache.tree(f.rootID);
    EXPECT_EQ(root.libgitObject().useCount(), 2);
    EXPECT_EQ(folder.libgitObject().useCount(), 1) << "evicted";
  }
}

TEST(TreeCache, LooksUpEntriesByComponents) {
  CacheFixture f;
  TreeCache cache(f.repository);
  const Tree root = *cache.tree(f.rootID);
  struct Case {
    const char* name;
    QStringList components;
    const char* expected;  // the entry's repository path, or null for none
  };
  const std::vector<Case> cases = {
      {"no components", {}, nullptr},
      {"a root entry", {S("README")}, "README"},
      {"a folder", {S("a")}, "a"},
      {"deep file", {S("a"), S("c"), S("d.txt")}, "a/c/d.txt"},
      {"through a file", {S("README"), S("x")}, nullptr},
      {"missing", {S("a"), S("nope")}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TreeEntry> entry = cache.lookUpEntry(c.components, root);
    if (!c.expected) {
      EXPECT_FALSE(entry);
      continue;
    }
    ASSERT_TRUE(entry);
    // The entry knows its last component only: section with -1 turns "a/c/d.txt" into "d.txt".
    EXPECT_EQ(entry->name(), S(c.expected).section(QLatin1Char('/'), -1));
    EXPECT_EQ(entry->oid().rawValue(), f.repo.git({S("rev-parse"), S("HEAD:") + S(c.expected)}));
  }
}

TEST(TreeCache, SharedBetweenThreads) {
  CacheFixture f;
  TreeCache cache(f.repository);
  // The path passes through the trees of "a" and "c", so with room for one tree the threads keep
  // evicting what others are using.
  cache.setCountLimit(1);
  const Tree root = *cache.tree(f.rootID);
  const QStringList path = {S("a"), S("c"), S("d.txt")};
  std::vector<std::thread> threads;
  std::atomic<int> found = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (cache.lookUpEntry(path, root)) ++found;
        // Each thread empties the cache at rounds 0, 50, 100 and 150, while the others may be
        // halfway down the path.
        if (i % 50 == 0) cache.removeAll();
      }
    });
  }
  // The threads use the locals by reference, so they must end before the count is read and the
  // cache is destroyed.
  for (std::thread& thread : threads) thread.join();
  // Four threads with 200 look-ups each: a single one lost to an eviction would leave the count
  // below 800.
  EXPECT_EQ(found, 800);
}
