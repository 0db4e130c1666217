#include "GitCore/git/Repository.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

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
