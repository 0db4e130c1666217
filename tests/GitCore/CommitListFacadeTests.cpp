#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

using vantry::test::S;

class CommitListFacadeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      repo.commitFile(S("f.txt"), QString::number(i), QStringLiteral("commit %1").arg(i));
    }
    repo.commitFile(S("g.txt"), S("g"), S("commit g"));
    opened = std::make_unique<test::OpenedRepository>(repo);
    walk = std::make_shared<RevWalk>(opened->controller->repository());
    facade = CommitListFacade::make(opened->controller, walk, std::weak_ptr<CommitListNotifier>(), nullptr);
  }

  test::LogCapture log;
  test::GitRepo repo;
  std::unique_ptr<test::OpenedRepository> opened;
  std::shared_ptr<RevWalk> walk;
  std::shared_ptr<CommitListFacade> facade;
};

}  // namespace

TEST_F(CommitListFacadeFixture, FirstReloadShowsAllBranchesAndTags) {
  EXPECT_EQ(facade->currentCommitList(), facade->commitList());
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return facade->count() == 4; }));
  EXPECT_FALSE(facade->isEmpty());
  EXPECT_TRUE(facade->isSearchResultsEmpty());
}

TEST_F(CommitListFacadeFixture, AnOwnersItemIsTheFirstReload) {
  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")});
  const auto filtered =
      CommitListFacade::make(opened->controller, std::make_shared<RevWalk>(opened->controller->repository()),
                             std::weak_ptr<CommitListNotifier>(), nullptr,
                             SelectedSourceItem(SelectedSourceItem::Search{filter}), false);
  EXPECT_EQ(filtered->currentCommitList(), filtered->filteredCommitList());
  // Its walk started while the facade was made, before a turn of the main
  // loop, so that it runs while the window around the list is built.
  EXPECT_EQ(filtered->filter(), filter);
  EXPECT_NE(filtered->filteredCommitList()->shas(), nullptr);
  ASSERT_TRUE(test::OpenedRepository::waitFor(
      [&] { return filtered->filter() == filter && filtered->count() == 3 && !filtered->isFiltering(); }));
  // The history of all branches and tags was never walked to be replaced.
  EXPECT_EQ(filtered->commitList()->count(), 0);
}

TEST_F(CommitListFacadeFixture, SearchSelectionsPickTheirLists) {
  std::vector<int> counts;
  platform::Subscription counting =
      facade->countPublisher().subscribe([&](int count) { counts.push_back(count); });
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return facade->count() == 4; }));

  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")});
  facade->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{filter}), true);
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] {
    return facade->currentCommitList() == facade->filteredCommitList() && facade->count() == 3 &&
           !facade->isFiltering();
  }));
  EXPECT_EQ(facade->filter(), filter);
  // The count reaches subscribers through the main queue, after the list has it.
  EXPECT_TRUE(test::OpenedRepository::waitFor([&] { return !counts.empty() && counts.back() == 3; }));

  facade->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{}), true);
  ASSERT_TRUE(test::OpenedRepository::waitFor(
      [&] { return facade->currentCommitList() == facade->searchResultsCommitList(); }));
  EXPECT_EQ(facade->count(), 0);

  facade->setSelectedSourceItem(std::nullopt, true);
  ASSERT_TRUE(
      test::OpenedRepository::waitFor([&] { return facade->currentCommitList() == facade->commitList(); }));
  EXPECT_TRUE(test::OpenedRepository::waitFor([&] { return facade->count() == 4; }));
}

// A path filter's result set is whole however often the history is walked
// anew meanwhile: showing the same filter again later shows that set.
TEST_F(CommitListFacadeFixture, APathFiltersResultsStayWholeWhileTheHistoryIsWalkedAnew) {
  const std::shared_ptr<SourcedCommitList> history = facade->commitList();
  // Once a load has taken the status's first state in, no other load walks
  // the history anew.
  const std::shared_ptr<RepositoryStatus>& status = opened->controller->status();
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return status->state().dotGitURL.has_value(); }));
  history->load(history->source(), true);
  ASSERT_TRUE(
      test::OpenedRepository::waitFor([&] { return !history->isReloading() && facade->count() == 4; }));

  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")});
  {
    // The filter's walk stops at its first read under the repository's
    // lock, which it takes after its first ids, until the history's new
    // walk has begun.
    const std::shared_ptr<Repository> repository = opened->controller->repository();
    const std::lock_guard held(repository->lock());
    facade->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{filter}), true);
    ASSERT_TRUE(test::OpenedRepository::waitFor(
        [&] { return facade->filter() == filter && facade->filteredCommitList()->shas(); }));
    const std::shared_ptr<RevWalkClient> before = walk->client();
    history->load(history->source(), true);
    ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return walk->client() != before; }));
  }
  ASSERT_TRUE(test::OpenedRepository::waitFor([&] { return !facade->isFiltering(); }));
  EXPECT_EQ(facade->count(), 3);
}
