#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitCore/repository/CommitFilter.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "tests/GitCore/HistoryFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

using vantry::test::S;

class PathFilterFixture : public ::testing::Test {
 protected:
  // The messages of the commits the filter keeps, newest first.
  QStringList run(const std::shared_ptr<CommitFilter>& filter) {
    repository = Repository::make(repo.url(), false);
    auto walk = std::make_shared<RevWalk>(repository);
    set = filteredCommitSHAs(filter, repository, walk, [this] { ++updates; });
    EXPECT_TRUE(set);
    if (!set) return {};
    EXPECT_TRUE(test::pumpMainUntil([&] { return set->isExhausted(); }));
    test::pumpMainFor(50ms);
    QStringList messages;
    for (const Commit& commit : set->commits()) messages.append(commit.message().trimmed());
    return messages;
  }

  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  std::shared_ptr<FilteredCommitSHAs> set;
  int updates = 0;
};

}  // namespace

TEST(CommitFilter, NeedsPathsAndComparesSourceAndPathsInOrder) {
  EXPECT_FALSE(CommitFilter::make(Source::allBranchesAndTags(), {}));
  auto one = CommitFilter::make(Source::allBranchesAndTags(), {S("a"), S("b")});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->paths(), (QStringList{S("a"), S("b")}));
  EXPECT_TRUE(*one == *CommitFilter::make(Source::allBranchesAndTags(), {S("a"), S("b")}));
  EXPECT_FALSE(*one == *CommitFilter::make(Source::allBranchesAndTags(), {S("b"), S("a")}));
  EXPECT_FALSE(*one == *CommitFilter::make(Source::referenceNames({S("HEAD")}), {S("a"), S("b")}));
}

TEST_F(PathFilterFixture, FollowsARenameAcrossDirectories) {
  repo.writeFile(S("other.txt"), S("x"));
  repo.commitFile(S("a.txt"), S("one\ntwo\nthree\nfour\nfive\n"), S("add a"));
  repo.commitFile(S("a.txt"), S("one\ntwo\nthree\nfour\nfive\nsix\n"), S("change a"));
  repo.commitFile(S("other.txt"), S("y"), S("change other"));
  QDir().mkpath(repo.filePath(S("dir")));
  repo.git({S("mv"), S("a.txt"), S("dir/b.txt")});
  repo.commitAll(S("move a"));
  repo.commitFile(S("dir/b.txt"), S("one\ntwo\nthree\nfour\nfive\nsix\nseven\n"), S("change b"));

  std::vector<QVariantMap> posts;
  platform::Subscription observer = platform::NotificationCenter::defaultCenter().addObserver(
      CommitFilter::filterDidFindRenamedFilesNotification(), nullptr,
      [&](const platform::Notification& notification) { posts.push_back(notification.userInfo); });
  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("dir/b.txt")});
  EXPECT_EQ(run(filter), (QStringList{S("change b"), S("move a"), S("change a"), S("add a")}));
  EXPECT_EQ(filter->paths(), (QStringList{S("dir/b.txt"), S("a.txt")}));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].value(S("newPaths")).toStringList(), QStringList{S("a.txt")});
  EXPECT_EQ(set->numberOfOIDs(), 4);
  EXPECT_GE(updates, 1);
}

TEST_F(PathFilterFixture, PathDeletedAndAddedAgainIsNoRename) {
  repo.commitFile(S("f.txt"), S("first\n"), S("add f"));
  repo.commitFile(S("g.txt"), S("g\n"), S("add g"));
  repo.git({S("rm"), S("-q"), S("f.txt")});
  repo.commitAll(S("remove f"));
  repo.commitFile(S("f.txt"), S("second\n"), S("add f again"));
  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")});
  EXPECT_EQ(run(filter), (QStringList{S("add f again"), S("remove f"), S("add f")}));
  EXPECT_EQ(filter->paths(), QStringList{S("f.txt")});
}

TEST_F(PathFilterFixture, MergeBelongsOnlyWhenThePathDiffersFromEveryParent) {
  repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("f.txt"), S("side\n"), S("side change"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("g.txt"), S("g\n"), S("main change"));
  // The merge takes f.txt from the side unchanged.
  repo.git({S("merge"), S("-q"), S("--no-edit"), S("-m"), S("merge side"), S("side")});
  auto filter = CommitFilter::make(Source::referenceNames({S("HEAD")}), {S("f.txt")});
  EXPECT_EQ(run(filter), (QStringList{S("side change"), S("base")}));

  // A merge that resolves f.txt to new content differs from both parents.
  repo.git({S("checkout"), S("-q"), S("-b"), S("other"), S("HEAD~1")});
  repo.commitFile(S("f.txt"), S("other\n"), S("other change"));
  int exitCode = 0;
  repo.git({S("merge"), S("-q"), S("--no-edit"), S("side")}, &exitCode);
  repo.commitFile(S("f.txt"), S("resolved\n"), S("merge resolved"));
  auto again = CommitFilter::make(Source::referenceNames({S("HEAD")}), {S("f.txt")});
  const QStringList kept = run(again);
  EXPECT_EQ(kept.first(), S("merge resolved"));
}

// Commits on two branches whose committer dates interleave, and whose
// author dates run the other way: the file's history lists them as git's
// log does for the file, by committer date.
TEST_F(PathFilterFixture, ListsTheFilesCommitsInTheOrderOfGitsLog) {
  const QString base = repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  // Commit objects written by hand, for dates of the test's choosing.
  int serial = 0;
  const auto commit = [&](const QString& parent, std::int64_t committed, std::int64_t authored) {
    repo.writeFile(S("f.txt"), S("change %1\n").arg(++serial));
    repo.git({S("add"), S("f.txt")});
    const QString tree = repo.git({S("write-tree")});
    const QString body = S("tree %1\nparent %2\nauthor A <a@example.com> %3 +0000\n"
                           "committer C <c@example.com> %4 +0000\n\nchange %5\n")
                             .arg(tree, parent)
                             .arg(authored)
                             .arg(committed)
                             .arg(serial);
    const QString file = S("commit-object");
    QFile out(repo.filePath(file));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(body.toUtf8());
    out.close();
    const QString id = repo.git({S("hash-object"), S("-t"), S("commit"), S("-w"), file});
    QFile::remove(repo.filePath(file));
    return id;
  };
  constexpr std::int64_t kDay = 86400;
  constexpr std::int64_t kStart = 1786000000;
  // Each branch's own commits newest last, the dates interleaving.
  QString main = base;
  QString side = base;
  for (int k = 0; k < 3; ++k) {
    main = commit(main, kStart + (2 * k) * kDay, kStart + (10 - 2 * k) * kDay);
    side = commit(side, kStart + (2 * k + 1) * kDay + 3600, kStart + (9 - 2 * k) * kDay);
  }
  repo.git({S("update-ref"), S("refs/heads/main"), main});
  repo.git({S("update-ref"), S("refs/heads/side"), side});
  repo.git({S("reset"), S("-q"), S("--hard"), S("main")});

  struct Case {
    const char* name;
    Source source;
    QStringList logArguments;
  };
  const std::vector<Case> cases = {
      {"all branches", Source::allBranchesAndTags(), {S("--all")}},
      {"the current branch", Source::referenceNames({S("HEAD")}), {S("HEAD")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(CommitFilter::make(c.source, {S("f.txt")}));
    QStringList listed;
    for (const Commit& listedCommit : set->commits()) listed.append(listedCommit.oid().rawValue());
    const QString logged =
        repo.git(QStringList{S("log"), S("--format=%H")} + c.logArguments + QStringList{S("--"), S("f.txt")});
    EXPECT_EQ(listed, logged.split(QLatin1Char('\n')));
  }
}

TEST_F(PathFilterFixture, ChecksWriteTheirLinesToTheDebugLogOnly) {
  repo.writeFile(S("a.txt"), S("one\ntwo\nthree\nfour\n"));
  repo.commitAll(S("add a"));
  repo.git({S("mv"), S("a.txt"), S("b.txt")});
  repo.commitAll(S("move a"));
  const QString moved = repo.git({S("rev-parse"), S("HEAD")});

  std::mutex mutex;
  std::vector<platform::LogEntry> entries;
  platform::Log::setDebugEnabled(true);
  platform::Log::setObserver([&](const platform::LogEntry& entry) {
    std::lock_guard lock(mutex);
    entries.push_back(entry);
  });
  testing::internal::CaptureStdout();
  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("b.txt")});
  const QStringList kept = run(filter);
  const std::string written = testing::internal::GetCapturedStdout();
  platform::Log::setObserver(nullptr);
  platform::Log::setDebugEnabled(false);

  EXPECT_EQ(kept, (QStringList{S("move a"), S("add a")}));
  EXPECT_EQ(written, std::string());
  std::lock_guard lock(mutex);
  QStringList debugLines;
  for (const platform::LogEntry& entry : entries)
    if (entry.level == platform::LogLevel::debug) debugLines.append(entry.message);
  EXPECT_TRUE(debugLines.contains(S("checking for ") + moved));
  EXPECT_TRUE(debugLines.contains(S("found rename")));
}

TEST(FilteredCommitSHAs, EachSetWalksOnTheSharedPool) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  repo.commitFile(S("a.txt"), S("b\n"), S("second"));
  const auto repository = Repository::make(repo.url(), false);

  // The first set holds its walk until the second has ended, which it can
  // only do when the two walk side by side.
  std::mutex mutex;
  std::condition_variable condition;
  bool secondEnded = false;
  bool firstSawSecondEnd = false;
  auto waitForSecond = [&](const Commit&) {
    std::unique_lock lock(mutex);
    if (condition.wait_for(lock, 3s, [&] { return secondEnded; })) firstSawSecondEnd = true;
    return true;
  };
  std::shared_ptr<FilteredCommitSHAs> second;
  auto first = FilteredCommitSHAs::make(std::make_shared<RevWalk>(repository), Source::allBranchesAndTags(),
                                        waitForSecond, [] {});
  second = FilteredCommitSHAs::make(
      std::make_shared<RevWalk>(repository), Source::allBranchesAndTags(), [](const Commit&) { return true; },
      [&] {
        if (!second || !second->isExhausted()) return;
        std::lock_guard lock(mutex);
        secondEnded = true;
        condition.notify_all();
      });
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(test::pumpMainUntil([&] { return first->isExhausted() && second->isExhausted(); }, 10s));
  EXPECT_TRUE(firstSawSecondEnd);
  EXPECT_EQ(first->numberOfOIDs(), 2);
  EXPECT_EQ(second->numberOfOIDs(), 2);
}

TEST(FilteredCommitSHAs, AReleasedSetStopsItsWalk) {
  test::GitRepo repo;
  for (int i = 1; i <= 6; ++i)
    repo.commitFile(S("a.txt"), QString::number(i), QStringLiteral("commit %1").arg(i));
  const auto repository = Repository::make(repo.url(), false);

  // The first check waits until the set is let go; the walk must then end
  // without checking another commit. The token goes with the walk's
  // iterator, so its release shows that the walk has ended.
  std::mutex mutex;
  std::condition_variable condition;
  bool checking = false;
  bool released = false;
  std::atomic<int> checks = 0;
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> walkEnded = token;
  auto check = [&, token](const Commit&) {
    if (++checks == 1) {
      std::unique_lock lock(mutex);
      checking = true;
      condition.notify_all();
      condition.wait_for(lock, 10s, [&] { return released; });
    }
    return true;
  };
  token.reset();
  auto set = FilteredCommitSHAs::make(std::make_shared<RevWalk>(repository), Source::allBranchesAndTags(),
                                      std::move(check), [] {});
  ASSERT_TRUE(set);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(condition.wait_for(lock, 10s, [&] { return checking; }));
    set.reset();
    released = true;
  }
  condition.notify_all();
  EXPECT_TRUE(test::pumpMainUntil([&] { return walkEnded.expired(); }, 10s));
  EXPECT_EQ(checks.load(), 1);
}

TEST(FilteredCommitSHAs, WhatAWalkFindsDuringOneMainTurnArrivesInOneAppend) {
  test::GitRepo repo;
  for (int i = 1; i <= 7; ++i)
    repo.commitFile(S("a.txt"), QString::number(i), QStringLiteral("commit %1").arg(i));
  const auto repository = Repository::make(repo.url(), false);

  // The main thread takes nothing until the walk checks the oldest commit,
  // which it leaves out: by then it has handed over every other one.
  std::atomic<bool> reachedOldest = false;
  auto set = FilteredCommitSHAs::make(
      std::make_shared<RevWalk>(repository), Source::allBranchesAndTags(),
      [&](const Commit& commit) {
        if (commit.message().trimmed() != S("commit 1")) return true;
        reachedOldest = true;
        return false;
      },
      [] {});
  ASSERT_TRUE(set);
  std::vector<int> counts;
  const platform::Subscription subscription =
      set->numberOfOIDsPublisher().subscribe([&](int count) { counts.push_back(count); });
  for (int waited = 0; !reachedOldest && waited < 10000; ++waited) QThread::msleep(1);
  ASSERT_TRUE(reachedOldest);

  EXPECT_TRUE(test::pumpMainUntil([&] { return set->isExhausted(); }));
  EXPECT_EQ(counts, (std::vector<int>{0, 6}));
  QStringList messages;
  for (const Commit& commit : set->commits()) messages.append(commit.message().trimmed());
  EXPECT_EQ(messages, (QStringList{S("commit 7"), S("commit 6"), S("commit 5"), S("commit 4"), S("commit 3"),
                                   S("commit 2")}));
}

namespace {

// A walk that finds commits one at a time, each only when the test lets it.
// Before it checks the next commit it posts a marker to the main thread:
// once the marker has run, any take the last found commit asked for has run
// too. The gate outlives the test's walk object: the walk's thread and its
// markers may still run once a test has ended early.
class GatedWalk {
 public:
  explicit GatedWalk(const std::shared_ptr<Repository>& repository) {
    set = FilteredCommitSHAs::make(
        std::make_shared<RevWalk>(repository), Source::allBranchesAndTags(),
        [gate = m_gate](const Commit&) {
          const int checked = ++gate->checked;
          platform::DispatchQueue::main().async([gate, checked] { gate->marked = checked; });
          std::unique_lock lock(gate->mutex);
          gate->condition.wait_for(lock, 10s, [&] { return gate->allowed >= checked || gate->stopped; });
          return true;
        },
        [] {});
    subscription = set->numberOfOIDsPublisher().subscribe([this](int count) { counts.push_back(count); });
  }
  ~GatedWalk() { stop(); }

  // Lets the walk check up to `commits` commits and waits until the last of
  // them was handed over.
  bool allow(int commits) {
    {
      std::lock_guard lock(m_gate->mutex);
      m_gate->allowed = commits;
    }
    m_gate->condition.notify_all();
    return test::pumpMainUntil([&] { return m_gate->marked.load() > commits; }, 10s);
  }
  void stop() {
    {
      std::lock_guard lock(m_gate->mutex);
      m_gate->stopped = true;
    }
    m_gate->condition.notify_all();
  }

  std::shared_ptr<FilteredCommitSHAs> set;
  platform::Subscription subscription;
  std::vector<int> counts;

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable condition;
    int allowed = 0;
    bool stopped = false;
    std::atomic<int> checked = 0;
    std::atomic<int> marked = 0;
  };
  const std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

TEST(FilteredCommitSHAs, TheFirstCommitsArriveTogetherAsAFirstScreen) {
  test::GitRepo repo;
  for (int i = 1; i <= 25; ++i)
    repo.commitFile(S("a.txt"), QString::number(i), QStringLiteral("commit %1").arg(i));
  GatedWalk walk(Repository::make(repo.url(), false));
  ASSERT_TRUE(walk.set);
  // A list that got the first few would paint its window with them, then
  // again for the rest of its first screen.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(walk.allow(19));
  const std::vector<int> beforeTheTwentieth = walk.counts;
  ASSERT_TRUE(walk.allow(20));
  // Past the wait the first commits are handed over as they are.
  if (std::chrono::steady_clock::now() - start > 25ms) GTEST_SKIP() << "the walk took longer than the wait";
  EXPECT_EQ(beforeTheTwentieth, (std::vector<int>{0}));
  EXPECT_EQ(walk.counts, (std::vector<int>{0, 20}));
  // Then each main turn takes what has come.
  ASSERT_TRUE(walk.allow(21));
  EXPECT_EQ(walk.counts, (std::vector<int>{0, 20, 21}));
  walk.stop();
  EXPECT_TRUE(test::pumpMainUntil([&] { return walk.set->isExhausted(); }, 10s));
  EXPECT_EQ(walk.set->numberOfOIDs(), 25);
}

TEST(FilteredCommitSHAs, AWalkThatFindsLittleShowsItsFirstCommitsAfterAShortWait) {
  test::GitRepo repo;
  for (int i = 1; i <= 3; ++i)
    repo.commitFile(S("a.txt"), QString::number(i), QStringLiteral("commit %1").arg(i));
  GatedWalk walk(Repository::make(repo.url(), false));
  ASSERT_TRUE(walk.set);
  // The walk holds at its second commit: the first still arrives.
  ASSERT_TRUE(walk.allow(1));
  EXPECT_TRUE(test::pumpMainUntil([&] { return walk.set->numberOfOIDs() == 1; }, 10s));
  EXPECT_EQ(walk.counts, (std::vector<int>{0, 1}));
  EXPECT_FALSE(walk.set->isExhausted());
  walk.stop();
  EXPECT_TRUE(test::pumpMainUntil([&] { return walk.set->isExhausted(); }, 10s));
  EXPECT_EQ(walk.set->numberOfOIDs(), 3);
}

}  // namespace
