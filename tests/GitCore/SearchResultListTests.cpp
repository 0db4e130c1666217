/*
 * Feeds commit ids and filters to the two result lists and checks what they resolve, count and
 * report. A search list keeps the ids it is given at once but resolves them only while the
 * selection is a search, and its results arrive while the main loop is pumped. The tests can
 * replace the selected item after the list was built, and count the notifier's calls to tell a
 * change from mere progress. To show that something did not happen, they run a later search to its
 * end first.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/history/FilteredCommitList.h"
#include "GitCore/history/SearchResultsCommitList.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// The list holds this object and asks it when needed, so a test switches the selection by
// assigning item.
struct Selection : HasSelectedSourceItem {
  std::optional<SelectedSourceItem> item;
  std::optional<SelectedSourceItem> selectedSourceItem() const override { return item; }
};

// Only counts the calls; the flag passed with a change is ignored.
struct Notifier : CommitListNotifier {
  int didChange = 0;
  int progress = 0;
  void postCommitListDidChange(bool) override { ++didChange; }
  void postSearchProgressDidChange() override { ++progress; }
};

class SearchResultListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 4; ++i) {
      oids.append(*OID::fromUnsafeRawValue(
          repo.commitFile(S("f.txt"), QString::number(i), QStringLiteral("commit %1").arg(i))));
    }
    // Set before the list is built, so that the tests start inside a search.
    selection->item = SelectedSourceItem(SelectedSourceItem::Search{});
    list = std::make_shared<SearchResultsCommitList>(notifier, Repository::make(repo.url(), false), nullptr,
                                                     selection);
  }

  // Whether a list of its own, asked after everything the test did, has
  // resolved its ids: the main queue runs in order, so by then the work the
  // test started would have reported too.
  bool aLaterSearchIsResolved() {
    auto laterSelection = std::make_shared<Selection>();
    laterSelection->item = SelectedSourceItem(SelectedSourceItem::Search{});
    // A notifier of its own keeps this helper's posts out of the counts the test checks.
    auto laterNotifier = std::make_shared<Notifier>();
    auto later = std::make_shared<SearchResultsCommitList>(laterNotifier, Repository::make(repo.url(), false),
                                                           nullptr, laterSelection);
    later->setOIDs(oids);
    return test::pumpMainUntil([&] { return laterNotifier->didChange == 1; });
  }

  test::GitRepo repo;
  // Oldest first: oids[0] is commit 1 and oids[3] is commit 4.
  QList<OID> oids;
  std::shared_ptr<Selection> selection = std::make_shared<Selection>();
  std::shared_ptr<Notifier> notifier = std::make_shared<Notifier>();
  std::shared_ptr<SearchResultsCommitList> list;
};

}  // namespace

TEST_F(SearchResultListFixture, CountsTheCommitsItCouldResolve) {
  QList<OID> delivered = oids;
  // A well-formed id that no commit has, put in the middle of the five delivered.
  delivered.insert(2, *OID::fromUnsafeRawValue(QString(40, QLatin1Char('e'))));
  list->setOIDs(delivered);
  // Asked before the main loop is pumped: the delivered ids already make the list non-empty.
  EXPECT_FALSE(list->isEmpty());
  ASSERT_TRUE(test::pumpMainUntil([&] { return notifier->didChange == 1; }));
  // The unknown id is left out and leaves no gap, so index 2 is commit 3 and index 4 lies past the
  // end, where a commit with the zero id is returned.
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(2)->oid(), oids[2]);
  EXPECT_EQ(list->item(4)->oid(), OID::zero());
  EXPECT_EQ(notifier->progress, 1);

  // The same ids again are not resolved again, but progress is posted.
  list->setOIDs(delivered);
  ASSERT_TRUE(aLaterSearchIsResolved());
  EXPECT_EQ(notifier->didChange, 1);
  EXPECT_EQ(notifier->progress, 2);
}

TEST_F(SearchResultListFixture, IdsOutsideASearchAreKeptButNotResolved) {
  // Switched before the ids are delivered, because the list looks at the selection at that point.
  selection->item = SelectedSourceItem(Source::allBranchesAndTags());
  list->setOIDs(oids);
  ASSERT_TRUE(aLaterSearchIsResolved());
  EXPECT_EQ(list->oids().size(), 4);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(notifier->didChange, 0);
}

TEST_F(SearchResultListFixture, FilteredListKeepsItsResultSetForAnEqualFilter) {
  test::OpenedRepository opened(repo);
  FilteredCommitList filtered(opened.controller, std::make_shared<RevWalk>(opened.controller->repository()),
                              notifier, nullptr, selection);
  EXPECT_TRUE(filtered.isEmpty());
  auto filter = CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")});
  filtered.load(filter);
  // Holding the result set lets the test wait for its end and later compare it by identity.
  const std::shared_ptr<FilteredCommitSHAs> shas = filtered.shas();
  ASSERT_TRUE(shas);
  ASSERT_TRUE(test::pumpMainUntil([&] { return shas->isExhausted(); }));
  EXPECT_EQ(filtered.count(), 4);
  // A filtered list runs newest first, so its first item is the last commit made.
  EXPECT_EQ(filtered.item(0)->oid(), oids[3]);
  EXPECT_EQ(filtered.item(9)->oid(), OID::zero());

  // A different filter object with equal contents must not start the loading again.
  filtered.load(CommitFilter::make(Source::allBranchesAndTags(), {S("f.txt")}));
  EXPECT_EQ(filtered.shas(), shas);
  // No filter means no result set, and the count falls back to 0.
  filtered.setFilter(nullptr);
  EXPECT_FALSE(filtered.shas());
  EXPECT_EQ(filtered.count(), 0);
}
