/*
 * Checks how a history row dropped on the main tabs changes the comparison shown there. No real
 * drag takes place: the tests set a drag session on the window, place the pointer with QCursor and
 * call the drop view's handlers with empty drag data. The pure choice of the pair is tested first
 * through the static droppedPair(), then acceptance and the outline, and last a whole drop, where
 * the view selects history rows and the document's selection follows once the main loop has run.
 */
#include "GitKit/diffview/DropOutlineView.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/window/MainDropView.h"
#include "Keel2Kit/window/MainTabView.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QCursor>
#include <QProcessEnvironment>

#include <set>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;
using Item = CommitListDragSession::Item;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Three commits a day apart, A the oldest; the history lists C, B, A in
// rows 0 to 2.
class MainDropViewTest : public test::RepositoryWindowFixture {
 protected:
  // Builds the commits before the document opens and returns only when the history shows all three
  // rows. A fatal failure here keeps the test body from running, so tests may use list and
  // dropView without a check.
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    const char* days[] = {"2024-03-01T12:00:00Z", "2024-03-02T12:00:00Z", "2024-03-03T12:00:00Z"};
    for (int i = 0; i < 3; ++i) {
      // The file grows by one byte each round, to 1, 2 and 3 bytes, so that every commit has a
      // change to record.
      write(S("a.txt"), QByteArray(i + 1, 'x'));
      git({S("add"), S("-A")});
      QProcess process;
      process.setWorkingDirectory(root);
      // Setting an environment on a process replaces the inherited one, so the dates are added to
      // a copy of the system's, and git still finds its PATH and home.
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(S("GIT_COMMITTER_DATE"), S(days[i]));
      environment.insert(S("GIT_AUTHOR_DATE"), S(days[i]));
      process.setProcessEnvironment(environment);
      process.start(S("git"), {S("commit"), S("-q"), S("-m"), QString::number(i)});
      ASSERT_TRUE(process.waitForFinished(30000));
      shas.push_back(git({S("rev-parse"), S("HEAD")}));
    }
    openDocument();
    showWindow();
    list = document->window()->commitListViewController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 3; }, 30s));
    dropView = document->mainTabs()->dropView();
    ASSERT_NE(dropView, nullptr);
  }

  // Letters map to commits by age: 'A' is shas[0] and 'C' is shas[2]. Other letters would index
  // outside the list.
  Changeset changeset(char name) const { return commitChangeset(shas[std::size_t(name - 'A')]); }
  // The history row of a commit, newest first.
  Item item(char name) const { return {2 - (name - 'A'), changeset(name)}; }
  // Describes a drag as coming from this window's own list. The items are taken as given, so a
  // test can describe states that the list itself is not in.
  CommitListDragSession session(std::vector<Item> selected, std::vector<Item> dragged) const {
    CommitListDragSession made;
    made.controller = list;
    made.selectedItems = std::move(selected);
    made.draggedItems = std::move(dragged);
    return made;
  }
  // Puts the pointer over the drop view, left or right of its split.
  void pointAt(bool left) const {
    // Forty pixels to either side keep the pointer clear of the split itself. The point is in the
    // view's coordinates and has to be mapped, as QCursor works in screen coordinates.
    const int x = int(dropView->splitPosition()) + (left ? -40 : 40);
    QCursor::setPos(dropView->mapToGlobal(QPoint(x, dropView->height() / 2)));
  }

  std::vector<QString> shas;
  CommitListViewController* list = nullptr;
  MainDropView* dropView = nullptr;
};

// Turns a pair into row numbers for failure messages; a missing pair gives an empty list.
std::vector<int> rowsOf(const std::optional<std::vector<Item>>& items) {
  std::vector<int> rows;
  if (items)
    for (const Item& item : *items) rows.push_back(item.row);
  return rows;
}

}  // namespace

TEST_F(MainDropViewTest, TheDropViewLiesOverTheMainTabs) {
  MainTabViewController* tabs = document->mainTabs();
  EXPECT_EQ(dropView->mainTabView(), tabs);
  EXPECT_EQ(dropView->geometry(), tabs->rect());
  EXPECT_TRUE(dropView->acceptedDragSourceTypes().empty());
}

// The pair a drop asks for, in order.
TEST_F(MainDropViewTest, TheDroppedPairComparesOlderFirstOrReplacesTheSideDroppedOn) {
  const Item workspace{0, Changeset::localCombined(repository())};
  struct Case {
    const char* name;
    std::vector<Item> selected;
    // The changesets in the order they are compared, left side first. The selected rows can come
    // in another order, and where the two disagree the context decides.
    std::vector<Changeset> context;
    Item dropped;
    bool onLeft;
    std::optional<std::vector<Item>> expected;
  };
  // With one row selected the drop side has no say: A dropped right on C and C dropped left on A
  // both give A, C by commit time. With two compared, the drop replaces its side and nothing is
  // sorted, so C dropped left on A, B gives C, B although C is newer. In the equal-time case row 7
  // is made up, to tell the dropped B from the selected one in row 1. In the last case a left drop
  // would keep the second changeset, but the context holds just one.
  const std::vector<Case> cases = {
      {"one selected, an older one dropped",
       {item('C')},
       {changeset('C')},
       item('A'),
       false,
       std::vector{item('A'), item('C')}},
      {"one selected, a newer one dropped",
       {item('A')},
       {changeset('A')},
       item('C'),
       true,
       std::vector{item('A'), item('C')}},
      {"the working copy selected: the commit first",
       {workspace},
       {workspace.changeset.value()},
       item('B'),
       false,
       std::vector{item('B'), workspace}},
      {"the same commit time keeps the selected first",
       {item('B')},
       {changeset('B')},
       Item{7, changeset('B')},
       false,
       std::vector{item('B'), Item{7, changeset('B')}}},
      {"two compared, dropped on the left",
       {item('A'), item('B')},
       {changeset('A'), changeset('B')},
       item('C'),
       true,
       std::vector{item('C'), item('B')}},
      {"two compared, dropped on the right",
       {item('A'), item('B')},
       {changeset('A'), changeset('B')},
       item('C'),
       false,
       std::vector{item('A'), item('C')}},
      {"the comparison's order, not the rows'",
       {item('B'), item('A')},
       {changeset('A'), changeset('B')},
       item('C'),
       false,
       std::vector{item('A'), item('C')}},
      {"nothing selected, on the right", {}, {}, item('C'), false, std::nullopt},
      {"nothing selected, on the left", {}, {}, item('C'), true, std::nullopt},
      {"the left side to keep is missing",
       {item('A'), item('B')},
       {changeset('A')},
       item('C'),
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<Item>> pair =
        MainDropView::droppedPair(session(c.selected, {c.dropped}), c.context, c.onLeft);
    ASSERT_EQ(pair.has_value(), c.expected.has_value());
    if (pair) {
      EXPECT_EQ(*pair, *c.expected) << testing::PrintToString(rowsOf(pair));
    }
  }
  // With no dragged row there is nothing to pair, whatever is selected.
  EXPECT_FALSE(MainDropView::droppedPair(session({item('A')}, {}), {changeset('A')}, false));
}

// Only one row of the window's own history that is not selected is taken.
TEST_F(MainDropViewTest, AcceptsOneUnselectedRowOfTheWindowsHistory) {
  struct Case {
    const char* name;
    std::optional<CommitListDragSession> session;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"no drag of rows", std::nullopt, false},
      {"one unselected row", session({item('A')}, {item('B')}), true},
      {"nothing selected", session({}, {item('B')}), true},
      {"a selected row", session({item('A'), item('B')}, {item('B')}), false},
      {"two rows", session({item('A')}, {item('B'), item('C')}), false},
  };
  Keel2BaseRepoWindow* window = document->window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drag data passed to acceptsDrag() is empty, so the answer has to come from the session
    // on the window.
    window->setCommitListDragSession(c.session);
    EXPECT_EQ(dropView->acceptsDrag({}), c.accepted);
  }
  // This view has no parent, hence no window to ask for a session. The window's session is one
  // accepted above, so the refusal comes from the view's place alone.
  MainDropView loose;
  window->setCommitListDragSession(session({item('A')}, {item('B')}));
  EXPECT_FALSE(loose.acceptsDrag({})) << "outside the window";
  window->setCommitListDragSession(std::nullopt);
}

// While two rows are compared the outline covers the half under the pointer;
// the halves meet at the split position, which counts as right.
TEST_F(MainDropViewTest, TheOutlineCoversTheHalfUnderThePointer) {
  Keel2BaseRepoWindow* window = document->window();
  document->setSelectedChangesets({changeset('A'), changeset('B')});
  // The document compares two changesets, but the session lists one selected row, and the outline
  // goes by the session.
  window->setCommitListDragSession(session({item('A')}, {item('C')}));
  pointAt(true);
  // The outline shows, over the whole view, while an accepted drag hovers.
  EXPECT_TRUE(dropView->draggingUpdated({}));
  ASSERT_TRUE(pumpMainUntil([&] { return dropView->outlineView()->size() == dropView->size(); }));
  // Read only after the outline view has taken the drop view's size, since the expected frames
  // below are computed from this rectangle.
  const QRectF whole = dropView->outlineView()->rect();
  EXPECT_EQ(dropView->outlineFrame(), whole) << "one row selected: the whole outline";

  window->setCommitListDragSession(session({item('A'), item('B')}, {item('C')}));
  const double split = dropView->splitPosition();
  EXPECT_GT(split, 0);
  EXPECT_LT(split, dropView->width());
  pointAt(true);
  EXPECT_TRUE(dropView->isMouseOnLeft());
  // The half stops 20 short of the split and starts 20 below the top. In a view of 800 by 600
  // split at 400, the left half is 380 wide and 580 high from (0, 20); the right one starts at
  // (420, 20) and is 370 wide, ending 10 before the edge.
  EXPECT_EQ(dropView->outlineFrame(),
            QRectF(whole.left(), whole.top() + 20, split - 20, whole.height() - 20));
  EXPECT_TRUE(dropView->draggingUpdated({}));
  EXPECT_EQ(dropView->trackingIsLeft(), true);
  pointAt(false);
  EXPECT_FALSE(dropView->isMouseOnLeft());
  EXPECT_EQ(dropView->outlineFrame(),
            QRectF(split + 20, whole.top() + 20, whole.width() - split - 30, whole.height() - 20));
  // The tracked side changes only with a drag update, whereas isMouseOnLeft() reads the pointer at
  // once. Without this call trackingIsLeft() would still say left.
  dropView->draggingUpdated({});
  EXPECT_EQ(dropView->trackingIsLeft(), false);
  QCursor::setPos(dropView->mapToGlobal(QPoint(int(split), 10)));
  // Checked only if the pointer sits exactly on the split. With a split at 400.5 the pointer lands
  // on 400, which is rightly left of it, and a platform may also not move the pointer as asked.
  if (dropView->mapFromGlobal(QCursor::pos()).x() == split) {
    EXPECT_FALSE(dropView->isMouseOnLeft()) << "on the split counts as right";
  }
  dropView->draggingExited();
  EXPECT_EQ(dropView->trackingIsLeft(), std::nullopt);

  // Made without a tab view, its halves meet at its left edge.
  MainDropView loose(window);
  loose.setGeometry(0, 0, 400, 300);
  EXPECT_EQ(loose.splitPosition(), 0);
  window->setCommitListDragSession(std::nullopt);
}

// A drop re-selects the history rows, and the document compares them.
TEST_F(MainDropViewTest, ADropChangesWhatTheWindowCompares) {
  Keel2BaseRepoWindow* window = document->window();
  // A set, as these checks ask which commits are compared and not on which side each one stands.
  const auto selectedShas = [&] {
    std::set<QString> result;
    for (const Changeset& selected : document->selectedChangesets())
      result.insert(selected.commit() ? selected.commit()->oid().rawValue() : QString());
    return result;
  };

  list->selectRows({item('C').row});
  ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == 1; }));
  // One row is selected, so the side does not matter and the pointer need not be placed.
  window->setCommitListDragSession(session({item('C')}, {item('A')}));
  EXPECT_TRUE(dropView->performDragOperation({}));
  ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == 2; }));
  EXPECT_EQ(selectedShas(), (std::set{shas[0], shas[2]}));

  // Now A and C are compared: a drop of B on the left replaces the left side.
  const std::vector<Changeset> compared = document->selectedChangesets();
  std::vector<Item> selectedItems;
  for (const Changeset& selected : compared)
    selectedItems.push_back(item(selected == changeset('A') ? 'A' : 'C'));
  window->setCommitListDragSession(session(selectedItems, {item('B')}));
  pointAt(true);
  EXPECT_TRUE(dropView->performDragOperation({}));
  const std::set<QString> expected{shas[1], compared[1].commit()->oid().rawValue()};
  EXPECT_TRUE(pumpMainUntil([&] { return selectedShas() == expected; }));

  window->setCommitListDragSession(std::nullopt);
  EXPECT_FALSE(dropView->performDragOperation({})) << "no drag of rows";
}
