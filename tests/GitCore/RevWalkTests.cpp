/*
 * Walks commits of real repositories and compares the ids with those git gave when the commits
 * were made. A walk needs a client and a sorting first, then one or more starting points, and is
 * then pulled until it answers nothing; that end resets it, so another round must push again. Only
 * the client set last may pull, and the walk does not keep it alive. Further tests cover a walk
 * beside a held repository lock, hidden references, the order of globs pushed together and the
 * arithmetic of the sorting options.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace vantry;

namespace {

using vantry::test::S;

// Adds nothing to the interface: a client matters to these tests only by its identity.
class Consumer : public RevWalkClient {};

// Pulls to the end, which also resets the walk; a second call without a new push returns an empty
// list. A client that is not the current one gets an empty list as well.
QStringList drain(RevWalk& walk, const RevWalkClient* client) {
  QStringList ids;
  while (std::optional<OID> oid = walk.next(client)) ids.append(oid->rawValue());
  return ids;
}

class RevWalkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 4; ++i) {
      // Prepending puts the newest first: linear[0] is commit 4 and linear[3] is commit 1, the
      // order of a walk by time.
      linear.prepend(repo.commitFile(S("f.txt"), QString::number(i), QStringLiteral("commit %1").arg(i)));
    }
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
  }

  // Declared before the repository object, so the object is destroyed first and the fixture it was
  // opened from afterwards.
  test::GitRepo repo;
  QStringList linear;  // newest first
  std::shared_ptr<Repository> repository;
};

}  // namespace

TEST_F(RevWalkFixture, WalksInTheChosenOrder) {
  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  // Setting the sorting also makes this client the current one, without which nothing could be
  // pulled.
  walk.setSorting(RevWalkOptions::time(), client);
  walk.pushHead();
  EXPECT_EQ(drain(walk, client.get()), linear);

  // The end of a walk resets it: it must be pushed again.
  EXPECT_FALSE(walk.next(client.get()));
  walk.setSorting(RevWalkOptions{RevWalkOptions::time(), RevWalkOptions::reverse()}, client);
  walk.pushHead();
  QStringList oldestFirst = linear;
  std::reverse(oldestFirst.begin(), oldestFirst.end());
  EXPECT_EQ(drain(walk, client.get()), oldestFirst);

  walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
  // Starts at commit 3, so the first commit pulled shows that the walk began at the pushed id and
  // not at HEAD.
  walk.push(*OID::fromUnsafeRawValue(linear[1]));
  const std::optional<Commit> commit = walk.nextCommit(client.get());
  ASSERT_TRUE(commit);
  EXPECT_EQ(commit->oid().rawValue(), linear[1]);
  // Pulling a commit must leave no lock section open on this thread.
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
}

// A walk is made, started and pulled while another thread holds the
// repository lock, as a status read does while a window opens its history.
TEST_F(RevWalkFixture, WalksWhileAnotherThreadHoldsTheRepositoryLock) {
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    repository->withLock([&] {
      locked.set_value();
      release.get_future().wait();
    });
  });
  // Waits until the holder is inside its section; otherwise the walk could finish before the lock
  // is taken and the test would prove nothing.
  locked.get_future().wait();
  // The launch policy forces a thread of its own. A deferred task would not start by itself, and
  // wait_for would never report it ready.
  std::future<QStringList> walked = std::async(std::launch::async, [&] {
    RevWalk walk(repository);
    auto client = std::make_shared<Consumer>();
    walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
    walk.pushHead();
    return drain(walk, client.get());
  });
  // The result is only noted here and asserted after the release and the join. Returning early
  // would destroy a joinable thread, which ends the process, and the holder would still be
  // waiting.
  const bool done = walked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release.set_value();
  holder.join();
  ASSERT_TRUE(done) << "the walk waited for the repository lock";
  EXPECT_EQ(walked.get(), linear);
}

TEST_F(RevWalkFixture, OnlyTheCurrentClientPulls) {
  RevWalk walk(repository);
  auto first = std::make_shared<Consumer>();
  // No client yet: nothing, and libgit2 is not asked.
  EXPECT_FALSE(walk.next(first.get()));

  walk.setSorting(RevWalkOptions::none(), first);
  // Nothing pushed: the walk is over at once.
  EXPECT_FALSE(walk.next(first.get()));

  walk.pushHead();
  EXPECT_EQ(walk.next(first.get())->rawValue(), linear[0]);
  auto second = std::make_shared<Consumer>();
  // The walk was left after its first commit. A new sorting hands it to the second client and
  // starts it over, so HEAD is pushed again.
  walk.setSorting(RevWalkOptions::time(), second);
  walk.pushHead();
  EXPECT_FALSE(walk.next(first.get()));
  EXPECT_FALSE(walk.nextCommit(first.get()));
  // The refused pulls consumed nothing: the second client still gets the newest commit.
  EXPECT_EQ(walk.next(second.get())->rawValue(), linear[0]);
  EXPECT_EQ(walk.client(), second);

  // Only the address is kept. Once the last owner is gone client() is empty, and a pull with the
  // old address gets nothing.
  const RevWalkClient* gone = second.get();
  second.reset();
  EXPECT_FALSE(walk.client());
  EXPECT_FALSE(walk.next(gone));
  EXPECT_FALSE(walk.nextCommit(gone));

  walk.setClient(first);
  EXPECT_EQ(walk.client(), first);
}

TEST_F(RevWalkFixture, HidingAnUpstreamLeavesTheCommitsAhead) {
  // The upstream branch stays at commit 4 while local moves two commits ahead of it.
  repo.git({S("branch"), S("upstream")});
  repo.git({S("checkout"), S("-q"), S("-b"), S("local")});
  const QString ahead1 = repo.commitFile(S("l.txt"), S("1"), S("local 1"));
  const QString ahead2 = repo.commitFile(S("l.txt"), S("2"), S("local 2"));
  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  walk.setSorting(RevWalkOptions::time(), client);
  walk.pushReference(S("refs/heads/local"));
  walk.hideReference(S("refs/heads/upstream"));
  EXPECT_EQ(drain(walk, client.get()), (QStringList{ahead2, ahead1}));

  // The drain above also ended the hiding. Both branches together reach the four shared commits
  // and the two local ones, 6 in all.
  walk.pushGlob(S("refs/heads/*"));
  EXPECT_EQ(drain(walk, client.get()).size(), linear.size() + 2);

  EXPECT_THROW(walk.pushReference(S("refs/heads/missing")), LibGitError);
  EXPECT_THROW(walk.hideReference(S("refs/heads/missing")), LibGitError);
  // Forty hex digits make a well-formed id, so the failure comes from the push, as no such commit
  // exists, and not from parsing.
  EXPECT_THROW(walk.push(*OID::fromUnsafeRawValue(S("1234567890123456789012345678901234567890"))),
               LibGitError);
}

// Globs pushed together start the walk as each pushed in turn does: every
// reference of the first, loose ones then packed ones, then the second's,
// nested names included, and nothing of the folders none of them names.
TEST_F(RevWalkFixture, GlobsPushedTogetherKeepTheOrderOfEachAlone) {
  const QString tree = repo.git({S("rev-parse"), S("HEAD^{tree}")});
  int roots = 0;
  // All roots share one tree and have no parent, so the running number in the message is what
  // keeps two made within the same second from getting the same id.
  const auto refer = [&](const QString& name) {
    // A root of its own, so that every start shows in the walk.
    const QString root = repo.git({S("commit-tree"), tree, S("-m"), QStringLiteral("root %1").arg(++roots)});
    repo.git({S("update-ref"), name, root});
  };
  for (const char* name : {"refs/heads/b", "refs/heads/a/b", "refs/remotes/origin/main", "refs/tags/t1",
                           "refs/tags/b/t", "refs/notes/n", "refs/other/o"})
    refer(S(name));
  // This tag keeps the first root of refs/heads/b reachable after the branch is moved to another
  // root further down.
  repo.git({S("tag"), S("-a"), S("-m"), S("annotated"), S("t2"), S("refs/heads/b")});
  // A tag on a tree leads to no commit; the glob has to pass over it without failing and without
  // adding a start.
  repo.git({S("tag"), S("tree-tag"), tree});
  // Must come between the two groups: what exists now is packed, and what refer makes later stays
  // loose.
  repo.git({S("pack-refs"), S("--all")});
  // Loose ones beside the packed, one of them over a packed one.
  for (const char* name : {"refs/heads/a-c", "refs/heads/z", "refs/heads/b", "refs/remotes/origin/a/x",
                           "refs/tags/t0", "refs/notes/m"})
    refer(S(name));
  // The last one has neither the refs/ prefix nor a wildcard; it still has to match everything
  // below refs/tags.
  const QStringList globs{S("refs/heads/*"), S("refs/remotes/*"), S("tags")};
  struct SortingCase {
    const char* name;
    RevWalkOptions sorting;
    bool graph;
  };
  // The commit-graph case stays last, because the file it writes remains in the repository and
  // would be found by the cases after it.
  const std::vector<SortingCase> cases{
      {"libgit2's unsorted walk", RevWalkOptions::none(), false},
      {"by time", RevWalkOptions::time(), false},
      {"from the commit-graph", RevWalkOptions::topological() | RevWalkOptions::time(), true}};
  for (const SortingCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.graph) repo.git({S("commit-graph"), S("write"), S("--reachable")});
    // Opened anew for each case, so that the third one sees the commit-graph just written.
    const std::shared_ptr<Repository> opened = Repository::make(repo.url(), false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(bool(opened->commitGraph()), c.graph);
    // Uses a new walk and client each time, so neither way of pushing can inherit starts from the
    // other.
    const auto walked = [&](const QStringList& order, bool together) {
      RevWalk walk(opened);
      auto client = std::make_shared<Consumer>();
      walk.setSorting(c.sorting, client);
      if (together) {
        walk.pushGlobs(order);
      } else {
        for (const QString& glob : order) walk.pushGlob(glob);
      }
      return drain(walk, client.get());
    };
    const QStringList alone = walked(globs, false);
    // 13 roots were made and three of them, under notes and other, match no glob. That leaves 10,
    // and with the four linear commits 14 ids.
    EXPECT_EQ(alone.size(), roots - 3 + linear.size());
    EXPECT_EQ(walked(globs, true), alone);
    // libgit2's unsorted walk shows the order of its starts (the others
    // order these roots by their dates).
    if (c.sorting == RevWalkOptions::none()) {
      // Reversing the globs must change the result, or the equality above would say nothing about
      // order.
      EXPECT_NE(walked({globs[2], globs[1], globs[0]}, false), alone);
    }
  }
}

// Without a commit HEAD names a branch that does not exist yet, so there is nothing to start from;
// the failed push leaves the walk empty.
TEST(RevWalk, PushHeadOfAnUnbornBranchThrows) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  walk.setSorting(RevWalkOptions::time(), client);
  EXPECT_THROW(walk.pushHead(), LibGitError);
  EXPECT_FALSE(walk.next(client.get()));
}

TEST(RevWalk, OptionSetOperations) {
  const RevWalkOptions topoTime = RevWalkOptions::topological() | RevWalkOptions::time();
  // The raw values are single bits as in libgit2: topological 1, time 2 and reverse 4, so 1 | 2 is
  // 3.
  EXPECT_EQ(topoTime.rawValue, 3);
  EXPECT_TRUE(topoTime.contains(RevWalkOptions::time()));
  EXPECT_FALSE(topoTime.contains(RevWalkOptions::reverse()));
  EXPECT_TRUE(RevWalkOptions::time().isSubset(topoTime));
  EXPECT_TRUE(topoTime.isSuperset(RevWalkOptions::topological()));
  // Taking time away clears its bit, 3 to 1. The exclusive or gives the same here because time is
  // set in the left operand.
  EXPECT_EQ(topoTime - RevWalkOptions::time(), RevWalkOptions::topological());
  EXPECT_EQ(topoTime ^ RevWalkOptions::time(), RevWalkOptions::topological());
  EXPECT_EQ((topoTime & RevWalkOptions::reverse()), RevWalkOptions::none());
  EXPECT_TRUE(RevWalkOptions::none().isEmpty());
  RevWalkOptions options;
  options.insert(RevWalkOptions::reverse());
  options.insert(RevWalkOptions::time());
  // Starting from 0, the inserts give 4 and then 6; removing reverse leaves 2, which is time
  // alone.
  options.remove(RevWalkOptions::reverse());
  EXPECT_EQ(options, RevWalkOptions::time());
  EXPECT_EQ((RevWalkOptions{RevWalkOptions::time(), RevWalkOptions::reverse()}).rawValue, 6);
}
