#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <functional>
#include <mutex>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

using vantry::test::S;

class SourcedCommitListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      commits.prepend(repo.commitFile(S("f.txt"), QString::number(i), QStringLiteral("commit %1").arg(i)));
    }
    opened = std::make_unique<test::OpenedRepository>(repo);
    status = opened->controller->status();
    ASSERT_TRUE(status);
    ASSERT_TRUE(
        test::OpenedRepository::waitFor([&] { return status->state().firstHeadReflogEntry.has_value(); }));
    list = std::make_shared<SourcedCommitList>(
        std::weak_ptr<CommitListNotifier>(), std::make_shared<RevWalk>(opened->controller->repository()),
        opened->controller, nullptr, std::weak_ptr<HasSelectedSourceItem>());
    subscription = list->commitRowItemsPublisher().subscribe(
        [this](const std::shared_ptr<GrowingCommitRowItemList>&) { ++assignments; });
  }

  // Loads and waits until `rows` rows are shown.
  void loadAndWait(int rows, const Source& source = Source::allBranchesAndTags()) {
    const int before = assignments;
    list->load(source, false);
    ASSERT_TRUE(
        test::OpenedRepository::waitFor([&] { return assignments > before && list->count() == rows; }));
  }

  test::GitRepo repo;
  QStringList commits;  // newest first
  std::unique_ptr<test::OpenedRepository> opened;
  std::shared_ptr<RepositoryStatus> status;
  std::shared_ptr<SourcedCommitList> list;
  platform::Subscription subscription;
  int assignments = 0;
};

}  // namespace

TEST_F(SourcedCommitListFixture, LoadsOnceAndAnswersRowsAndCommits) {
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(list->item(5)->oid(), OID::zero());
  loadAndWait(3);
  EXPECT_FALSE(list->isEmpty());
  EXPECT_EQ(list->maxTrackCount(), 1);
  EXPECT_EQ(list->item(0)->sha(), commits[0]);
  EXPECT_EQ(list->item(0)->parentTracks().size(), 1);
  ASSERT_TRUE(list->commit(2));
  EXPECT_EQ(list->commit(2)->oid().rawValue(), commits[2]);
  EXPECT_FALSE(list->commit(3));
  EXPECT_EQ(list->firstIndex([&](const Commit& c) { return c.oid().rawValue() == commits[1]; }), 1);
  EXPECT_FALSE(list->firstIndex([](const Commit&) { return false; }));
  EXPECT_EQ(list->first([&](const CommitRowItem& row) { return row.sha() == commits[2]; })->sha(),
            commits[2]);

  // The same source and state: nothing is rebuilt.
  const int before = assignments;
  list->load(Source::allBranchesAndTags(), false);
  test::pumpMainFor(200ms);
  EXPECT_EQ(assignments, before);
}

TEST_F(SourcedCommitListFixture, RebuildsForANewSourceReflogEntryOrRemoteState) {
  loadAndWait(3);
  loadAndWait(1, Source::oids({*OID::fromUnsafeRawValue(commits[2])}));
  loadAndWait(3);

  const std::optional<ReflogEntry> entry = status->state().firstHeadReflogEntry;
  commits.prepend(repo.commitFile(S("f.txt"), S("4"), S("commit 4")));
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return status->state().firstHeadReflogEntry != entry; }));
  loadAndWait(4);

  const QString tree = repo.git({S("rev-parse"), commits[0] + S("^{tree}")});
  const QString remoteOnly = repo.git({S("commit-tree"), tree, S("-m"), S("fetched")});
  repo.git({S("update-ref"), S("refs/remotes/origin/main"), remoteOnly});
  ASSERT_TRUE(test::OpenedRepository::waitFor(
      [&] { return status->state().remoteState.contains(S("origin/main")); }));
  loadAndWait(5);
}

TEST_F(SourcedCommitListFixture, CountPublisherFollowsTheLatestRowList) {
  std::vector<int> counts;
  platform::Subscription counting =
      list->countPublisher().subscribe([&](int count) { counts.push_back(count); });
  loadAndWait(3);
  loadAndWait(1, Source::oids({*OID::fromUnsafeRawValue(commits[2])}));
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(counts.back(), 1);
  EXPECT_NE(std::find(counts.begin(), counts.end(), 3), counts.end());
}

// A rebuild is under way from a reload until the row list of the last
// reload is assigned: one of an earlier reload, assigned meanwhile, does
// not end it.
TEST_F(SourcedCommitListFixture, IsReloadingUntilTheLastReloadAssignsItsRows) {
  EXPECT_FALSE(list->isReloading());
  std::vector<bool> reloadingAtAssignments;
  const platform::Subscription watching =
      list->commitRowItemsPublisher().subscribe([&](const std::shared_ptr<GrowingCommitRowItemList>& rows) {
        if (rows) reloadingAtAssignments.push_back(list->isReloading());
      });
  list->load(Source::allBranchesAndTags(), true);
  list->load(Source::allBranchesAndTags(), true);
  EXPECT_TRUE(list->isReloading());
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return !list->isReloading() && list->count() == 3; }));
  ASSERT_FALSE(reloadingAtAssignments.empty());
  EXPECT_FALSE(reloadingAtAssignments.back());
  reloadingAtAssignments.pop_back();
  EXPECT_EQ(std::count(reloadingAtAssignments.begin(), reloadingAtAssignments.end(), false), 0);
}

// A load made before the status has built its first state walks at once
// and keeps what its walk read: the state that then comes, unchanged, does
// not walk the history again; a commit made meanwhile, before or after the
// walk read the references, is shown once the state shows it.
TEST(SourcedCommitListBeforeTheState, KeepsWhatItsWalkReadUntilTheStateDiffers) {
  for (const bool commitsMeanwhile : {false, true}) {
    SCOPED_TRACE(commitsMeanwhile ? "a commit made meanwhile" : "nothing changed");
    test::GitRepo repo;
    for (int i = 1; i <= 3; ++i) repo.commitFile(S("f.txt"), QString::number(i), S("commit %1").arg(i));
    test::OpenedRepository opened(repo);
    const std::shared_ptr<RepositoryStatus> status = opened.controller->status();
    ASSERT_TRUE(status);
    // The status's state is assigned on the main thread, which has not run.
    ASSERT_FALSE(status->hasBuiltState());
    auto list = std::make_shared<SourcedCommitList>(
        std::weak_ptr<CommitListNotifier>(), std::make_shared<RevWalk>(opened.controller->repository()),
        opened.controller, nullptr, std::weak_ptr<HasSelectedSourceItem>());
    int assignments = 0;
    const platform::Subscription counting = list->commitRowItemsPublisher().subscribe(
        [&](const std::shared_ptr<GrowingCommitRowItemList>& rows) { assignments += rows ? 1 : 0; });
    list->load(Source::allBranchesAndTags(), false);
    if (commitsMeanwhile) repo.commitFile(S("f.txt"), S("4"), S("commit 4"));
    const int rows = commitsMeanwhile ? 4 : 3;
    ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return assignments == 1 && !list->isReloading(); }));
    ASSERT_TRUE(test::OpenedRepository::waitFor([&] {
      // The facade loads again at each state; the last one shows the commit.
      if (!status->hasBuiltState()) return false;
      list->load(Source::allBranchesAndTags(), false);
      const std::optional<ReflogEntry>& entry = status->state().firstHeadReflogEntry;
      return !list->isReloading() && list->count() == rows && entry &&
             entry->message().value_or(QString()).contains(S("commit %1").arg(rows));
    }));
    if (!commitsMeanwhile) {
      EXPECT_EQ(assignments, 1);
    }
    // Settled: the same state again rebuilds nothing.
    const int settled = assignments;
    list->load(Source::allBranchesAndTags(), false);
    test::pumpMainFor(200ms);
    EXPECT_EQ(assignments, settled);
    EXPECT_EQ(list->count(), rows);
  }
}

namespace {

// A history of topic branches forked from older mainline commits and
// merged back, a maintenance branch merged now and then and tags, every
// commit a second newer than the one written before it, written by git
// fast-import in one run.
void importHistory(test::GitRepo& repo, const QByteArray& stream) {
  QProcess process;
  process.setWorkingDirectory(repo.path());
  process.start(S("git"), {S("fast-import"), S("--quiet")});
  process.write(stream);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void writeTopicHistory(test::GitRepo& repo, int commits) {
  QByteArray stream;
  int mark = 0;
  const auto commit = [&](const QByteArray& ref, int parent, int merge) {
    ++mark;
    const QByteArray who = " <dev@example.com> " + QByteArray::number(1500000000 + mark) + " +0000\n";
    const QByteArray message = "change " + QByteArray::number(mark) + "\n";
    stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor Dev" + who +
              "committer Dev" + who + "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    if (merge) stream += "merge :" + QByteArray::number(merge) + "\n";
    const QByteArray content = QByteArray::number(mark) + "\n";
    stream += "M 100644 inline f" + QByteArray::number(mark % 5) + ".txt\ndata " +
              QByteArray::number(content.size()) + "\n" + content + "\n";
    return mark;
  };
  std::vector<int> mainline{commit("refs/heads/main", 0, 0)};
  int maint = mainline.back();
  std::vector<std::pair<int, int>> topics;  // tip, commits left
  // `commit` counts the marks, out of the loop's sight.
  const auto more = [&] { return mark < commits; };
  for (int step = 0; more(); ++step) {
    if (step % 3 == 0 && topics.size() < 6) {
      const int base = mainline[mainline.size() - 1 - size_t(step % std::min<int>(40, int(mainline.size())))];
      topics.emplace_back(commit("refs/heads/scratch", base, 0), step % 4);
    } else if (step % 3 == 1 && !topics.empty()) {
      auto& [tip, left] = topics[size_t(step) % topics.size()];
      if (left-- > 0) {
        tip = commit("refs/heads/scratch", tip, 0);
      } else {
        mainline.push_back(commit("refs/heads/main", mainline.back(), tip));
        topics.erase(topics.begin() + qsizetype(size_t(step) % topics.size()));
      }
    } else {
      mainline.push_back(commit("refs/heads/main", mainline.back(), 0));
      if (mainline.size() % 50 == 0) {
        maint = commit("refs/heads/maint", maint, 0);
        mainline.push_back(commit("refs/heads/main", mainline.back(), maint));
      }
      if (mainline.size() % 30 == 0)
        stream += "reset refs/tags/v" + QByteArray::number(qulonglong(mainline.size())) +
                  "\nfrom :" + QByteArray::number(mainline.back()) + "\n\n";
    }
  }
  for (size_t k = 0; k < topics.size(); ++k)
    stream += "reset refs/heads/topic" + QByteArray::number(qulonglong(k)) +
              "\nfrom :" + QByteArray::number(topics[k].first) + "\n\n";
  ASSERT_NO_FATAL_FAILURE(importHistory(repo, stream));
  repo.git({S("update-ref"), S("-d"), S("refs/heads/scratch")});
  repo.git({S("reset"), S("-q"), S("--hard"), S("main")});
}

// `branches` branches of one commit each off a root, newer than the root's
// child on main: the rows below their tips carry that many lanes.
void writeFan(test::GitRepo& repo, int branches) {
  QByteArray stream;
  for (int mark = 1; mark <= branches + 2; ++mark) {
    const QByteArray ref =
        mark <= 2 ? QByteArray("refs/heads/main") : "refs/heads/b" + QByteArray::number(mark);
    const QByteArray who = " <dev@example.com> " + QByteArray::number(1500000000 + mark) + " +0000\n";
    stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor Dev" + who +
              "committer Dev" + who + "data 2\nc\n";
    if (mark > 1) stream += "from :1\n";
    stream += "M 100644 inline f.txt\ndata " + QByteArray::number(QByteArray::number(mark).size() + 1) +
              "\n" + QByteArray::number(mark) + "\n\n";
  }
  ASSERT_NO_FATAL_FAILURE(importHistory(repo, stream));
  repo.git({S("reset"), S("-q"), S("--hard"), S("main")});
}

// Keeps every row the sequence hands out, as the sequence leaves it.
class RecordingRows final : public CommitRowItemIterator {
 public:
  explicit RecordingRows(std::shared_ptr<CommitRowItemIterator> rows) : m_rows(std::move(rows)) {}
  std::shared_ptr<CommitRowItem> next() override {
    std::shared_ptr<CommitRowItem> row = m_rows->next();
    std::lock_guard lock(m_mutex);
    if (row) m_made.push_back(row);
    return row;
  }
  std::vector<std::shared_ptr<CommitRowItem>> made() const {
    std::lock_guard lock(m_mutex);
    return m_made;
  }

 private:
  std::shared_ptr<CommitRowItemIterator> m_rows;
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<CommitRowItem>> m_made;
};

}  // namespace

// The rows the list keeps packed and builds again equal the rows the
// sequence made, in a history of many short lanes and in one of more
// lanes than a byte counts.
TEST(SourcedCommitListWalk, PackedRowsEqualTheRowsTheSequenceMade) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> write;
    int widest;
  };
  const std::vector<Case> cases = {
      {"topic branches", [](test::GitRepo& repo) { writeTopicHistory(repo, 800); }, 4},
      {"300 branches off one commit", [](test::GitRepo& repo) { writeFan(repo, 300); }, 300},
  };
  for (const Case& test : cases) {
    for (const bool withGraph : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << test.name << (withGraph ? ", with" : ", without") << " a commit-graph");
      test::GitRepo repo;
      ASSERT_NO_FATAL_FAILURE(test.write(repo));
      if (withGraph) repo.git({S("commit-graph"), S("write"), S("--reachable")});
      test::OpenedRepository opened(repo);
      ASSERT_EQ(opened.controller->repository()->commitGraph() != nullptr, withGraph);
      const std::shared_ptr<Repository> repository = opened.controller->repository();
      std::shared_ptr<CommitSequence> commits = CommitSequence::make(std::make_shared<RevWalk>(repository));
      auto recorder = std::make_shared<RecordingRows>(
          std::make_shared<CommitRowItemSequence>(commits, nullptr, true, repository, std::nullopt));
      auto list = GrowingCommitRowItemList::make(recorder, {});
      ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
      const std::vector<std::shared_ptr<CommitRowItem>> made = recorder->made();
      ASSERT_EQ(list->numberOfAvailableItems(), int(made.size()));
      EXPECT_GE(list->maxTrackCount(), test.widest);
      for (size_t index = 0; index < made.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "row " << index);
        const std::shared_ptr<CommitRowItem> row = list->item(int(index));
        ASSERT_TRUE(row && row->commit());
        EXPECT_EQ(row->oid(), made[index]->oid());
        EXPECT_EQ(row->commitIndex(), made[index]->commitIndex());
        ASSERT_EQ(row->childTracks(), made[index]->childTracks());
        ASSERT_EQ(row->parentTracks(), made[index]->parentTracks());
      }
    }
  }
}

// Nothing asks for a row: the walk goes on to the history's root, and the
// rows, kept packed and built again with their commits, come in git's
// order of the same starts (no parent before its children, otherwise
// newest first), each row's lanes continuing the row before it.
// With a commit-graph the walk reads parents from it, and the rows their
// commits only when built; without one it loads every commit.
TEST(SourcedCommitListWalk, WalksTheWholeHistoryInGitsOrderWithoutBeingAsked) {
  for (const bool withGraph : {false, true}) {
    SCOPED_TRACE(withGraph ? "with a commit-graph" : "without a commit-graph");
    test::GitRepo repo;
    ASSERT_NO_FATAL_FAILURE(writeTopicHistory(repo, 1500));
    if (withGraph) repo.git({S("commit-graph"), S("write"), S("--reachable")});
    const QStringList expected =
        repo.git({S("rev-list"), S("--date-order"), S("HEAD"), S("--branches"), S("--remotes"), S("--tags")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 1500);
    test::OpenedRepository opened(repo);
    ASSERT_EQ(opened.controller->repository()->commitGraph() != nullptr, withGraph);
    auto list = std::make_shared<SourcedCommitList>(
        std::weak_ptr<CommitListNotifier>(), std::make_shared<RevWalk>(opened.controller->repository()),
        opened.controller, nullptr, std::weak_ptr<HasSelectedSourceItem>());
    list->load(Source::allBranchesAndTags(), true);
    ASSERT_TRUE(test::OpenedRepository::waitFor([&] {
      const std::shared_ptr<GrowingCommitRowItemList>& rows = list->commitRowItems();
      return rows && !rows->isLoading();
    }));
    ASSERT_EQ(list->count(), int(expected.size()));
    EXPECT_TRUE(list->commitRowItems()->isAtEnd());
    EXPECT_GT(list->maxTrackCount(), 3);
    QStringList walked;
    QStringList built;
    for (int index = 0; index < list->count(); ++index) {
      walked.append(list->oid(index)->rawValue());
      const std::shared_ptr<CommitRowItem> row = list->item(index);
      built.append(row->commit() ? row->commit()->oid().rawValue() : QString());
      if (index == 0) continue;
      // The lanes entering a row are those the row above sent down; a merge
      // led into a lane already there (no longer marked once passed) sends
      // none of its own.
      const std::shared_ptr<CommitRowItem> above = list->item(index - 1);
      QList<std::int16_t> sent;
      for (const RawTrack& track : above->parentTracks())
        if (!sent.contains(track.to)) sent.append(track.to);
      QList<std::int16_t> entering;
      for (const RawTrack& track : row->childTracks()) entering.append(track.from);
      ASSERT_EQ(entering, sent) << "row " << index;
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(built, expected);
    EXPECT_FALSE(list->oid(list->count()));
  }
}
