/*
 * Checks how table rows translate to changesets: rows from the header delegate come first, then
 * the commit list's rows, then a spinner row while a search is shown. Each test opens a small
 * history through the fixture and wraps the document in CommitListRows or calls its static
 * helpers, mostly running tables of named cases. The drag session is built on top of that row
 * mapping, so its test relies on the same offsets. Expected rows are counted from the number of
 * header changesets, which must be set before rows are looked up.
 */
#include "GitKit/historyview/list/CommitListDragSession.h"
#include "GitKit/historyview/list/CommitListRows.h"
#include "tests/GitKit/HistoryListFixture.h"

using namespace vantry;
using namespace vantry::test;

TEST_F(HistoryListTest, TableRowsMapToHeaderRowsListRowsAndTheSpinnerRow) {
  std::shared_ptr<RepositoryDocument> document = openHistory(30, 30);
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  const int count = list->count();
  const auto repository = document->repositoryController()->repository();
  FakeHeaderDelegate headers;
  // Two entries make two header rows, so every list row sits two further down in the table. The
  // empty second entry is a header row that stands for no changeset.
  headers.changesets = {Changeset::localCombined(repository), std::nullopt};
  const CommitListRows rows(document.get(), &headers);

  struct Case {
    const char* name;
    int row;
    std::optional<Changeset> expected;
  };
  // With two header rows, table row r is list row r - 2: row 2 gives commit 0, and row count + 1
  // gives commit count - 1.
  const std::vector<Case> cases = {
      {"a negative row", -1, std::nullopt},
      {"the header row answers itself", 0, Changeset::localCombined(repository)},
      {"a header row without changeset asks list row -1, which has none", 1, std::nullopt},
      {"table row 2 is list row 0", 2, Changeset::forCommit(*list->commit(0))},
      {"the last list row", count + 1, Changeset::forCommit(*list->commit(count - 1))},
      {"past the list", count + 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows.changeset(c.row), c.expected);
  }
  EXPECT_EQ(rows.numberOfRows(), count + 2);
  EXPECT_EQ(rows.listIndex(2), 0);
  // Row 1 would be list row -1, so a header row yields no index rather than a negative one.
  EXPECT_EQ(rows.listIndex(1), std::nullopt);
  // Row count + 2 is one past the end, just where a spinner would sit if plain history had one.
  EXPECT_FALSE(rows.isSpinnerRow(count + 2));

  // Without header delegate or context nothing stands for anything.
  EXPECT_EQ(CommitListRows(document.get(), nullptr).changeset(0), Changeset::forCommit(*list->commit(0)));
  EXPECT_EQ(CommitListRows(nullptr, &headers).changeset(2), std::nullopt);
  EXPECT_EQ(CommitListRows(nullptr, nullptr).numberOfRows(), 0);

  // Search results get the trailing spinner row.
  document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{nullptr}));
  const CommitListRows searching(document.get(), &headers);
  // Two header rows plus one spinner row. The list's part is asked for rather than fixed, since
  // the number of results is not what is tested here.
  EXPECT_EQ(searching.numberOfRows(), searching.numberOfListRows() + 2 + 1);
  EXPECT_TRUE(searching.isSpinnerRow(searching.numberOfRows() - 1));
  EXPECT_EQ(searching.changeset(searching.numberOfRows() - 1), std::nullopt);

  // The forms over several rows walk them in ascending order.
  const std::vector<std::optional<Changeset>> some = rows.changesets({3, 0, 1});
  ASSERT_EQ(some.size(), 3u);
  // Rows 3, 0, 1 are answered as 0, 1, 3, so the work tree of row 0 comes first.
  EXPECT_EQ(some[0], Changeset::localCombined(repository));
  // Row 1 keeps its place as an empty entry, so results still line up with the sorted rows.
  EXPECT_EQ(some[1], std::nullopt);
  // The selection form drops the empty entry of row 1 and keeps those of rows 0 and 3.
  EXPECT_EQ(rows.selectedChangesets({3, 0, 1}).size(), 2u);
}

TEST_F(HistoryListTest, SelectedChangesetsGoOldestFirstWithTheWorkTreeLast) {
  std::shared_ptr<RepositoryDocument> document = openHistory(5, 5);
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  const auto repository = document->repositoryController()->repository();
  // The list runs newest first, so a higher index means an older commit: 0 is newer than 2, and 4
  // is the oldest used here.
  const Changeset newer = Changeset::forCommit(*list->commit(0));
  const Changeset older = Changeset::forCommit(*list->commit(2));
  const Changeset oldestStash = Changeset::stash(*list->commit(4));
  const Changeset workTree = Changeset::localCombined(repository);
  const Changeset staged = Changeset::staged(repository);

  struct Case {
    const char* name;
    std::vector<Changeset> given;
    std::vector<Changeset> expected;
  };
  // Work-tree changesets go after every commit and stash. Among themselves they keep the given
  // order, as staged before workTree shows, so the sort must be stable for them.
  const std::vector<Case> cases = {
      {"newer then older", {newer, older}, {older, newer}},
      {"already in order", {older, newer}, {older, newer}},
      {"a commit, a stash and the work tree", {workTree, newer, oldestStash}, {oldestStash, newer, workTree}},
      {"work-tree changesets keep their order", {staged, newer, workTree}, {newer, staged, workTree}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommitListRows::sortedByDate(c.given), c.expected);
  }
}

TEST_F(HistoryListTest, DragSessionsAndWhatDraggedRowsCarry) {
  std::shared_ptr<RepositoryDocument> document = openHistory(6, 6);
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  const auto repository = document->repositoryController()->repository();
  FakeHeaderDelegate headers;
  headers.changesets = {Changeset::localCombined(repository)};
  const CommitListRows rows(document.get(), &headers);
  // One header row shifts the list by one: table row 1 is commit 0 and row 3 is commit 2, which
  // makes b the older of the two.
  const Changeset a = *rows.changeset(1);
  const Changeset b = *rows.changeset(3);

  // An unselected row is dragged while rows 1 and 3 are selected.
  const CommitListDragSession session = CommitListDragSession::make(rows, std::vector{b, a}, {3, 1}, {5});
  // Row 5 is outside the selection {3, 1}, so it is dragged alone and the selected rows do not
  // join it.
  ASSERT_EQ(session.draggedItems.size(), 1u);
  EXPECT_EQ(session.draggedItems[0].row, 5);
  EXPECT_EQ(session.draggedItems[0].changeset, rows.changeset(5));
  // Each selected changeset is paired with the row that shows it, older commit first.
  EXPECT_EQ(session.selectedItems, (std::vector<CommitListDragSession::Item>{{3, b}, {1, a}}));
  // Without a window context nothing counts as selected.
  EXPECT_TRUE(CommitListDragSession::make(rows, std::nullopt, {3, 1}, {5}).selectedItems.empty());
  // A changeset no row stands for adds nothing; rows without one never match.
  const std::vector<CommitListDragSession::Item> items = CommitListDragSession::items(rows, {0, 99, 1});
  // The items cover rows 0 and 1 but not row 3, so b finds no match and only a comes back with its
  // row.
  EXPECT_EQ(CommitListDragSession::items(std::vector{b, a}, items),
            (std::vector<CommitListDragSession::Item>{{1, a}}));

  const QString sha = a.commit()->oid().rawValue();
  struct Case {
    const char* name;
    std::optional<Changeset> changeset;
    std::optional<QString> expected;
  };
  // A commit is written as its bare id and a stash as the same id behind a prefix, so the two stay
  // distinct even when made from one commit, as here.
  const std::vector<Case> cases = {
      {"the work tree", Changeset::localCombined(repository), QStringLiteral("##local-combined##")},
      {"a commit", a, sha},
      {"a stash", Changeset::stash(*a.commit()), QStringLiteral("stash:") + sha},
      {"unstaged", Changeset::unstaged(repository), QStringLiteral("##unstaged##")},
      {"staged", Changeset::staged(repository), QStringLiteral("##staged##")},
      {"no changeset", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommitListRows::pasteboardString(c.changeset), c.expected);
  }
  // Dragged text carries the full 40-digit hexadecimal id, not a shortened one.
  EXPECT_EQ(sha.size(), 40);
}
