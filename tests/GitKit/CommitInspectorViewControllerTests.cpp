/*
 * These tests run the inspector's view controller inside a repository window, with a fake in place
 * of the changed-files list. A test normally selects commits, opens the inspector and waits for
 * its update to finish, then compares the outline row by row with the expected kinds and paths.
 * Updates run later on the main loop and are tracked by a pending flag and a count of finished
 * updates, so tests wait on these before reading rows. The fake reaches the inspector through a
 * shared factory that is set before each test and cleared after it. The path filter is also tested
 * alone, as a plain function over a list of files.
 */
#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/Delta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/Tree.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitKit/historyview/inspector/CITreeItem.h"
#include "GitKit/historyview/inspector/CommitInspectorCardCell.h"
#include "GitKit/historyview/inspector/CommitInspectorFileList.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "platform/OperationQueue.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;

using Type = CIItem::CIItemType;
using Item = CommitInspectorOutlineItem;

namespace {

// A changed-files list that hangs one row per file under the root it was
// given and records what the inspector tells it.
class FakeFileList : public CommitInspectorFileList {
 public:
  explicit FakeFileList(std::shared_ptr<CIItem> root) : m_root(std::move(root)) {}

  // The answer has three forms: a count for the root this list was given, 0 for a file row, which
  // is a leaf, and nullopt for an item that belongs to the inspector, which must then answer
  // itself.
  std::optional<int> numberOfChildren(const Item& item) override {
    if (item.inspectorItem() == m_root) return int(rows.size());
    if (item.fileListRow()) return 0;
    return std::nullopt;
  }
  std::optional<Item> child(int index, const Item& item) override {
    if (item.inspectorItem() != m_root) return std::nullopt;
    // There is no range check: the index has to be below the count reported for the root.
    const std::shared_ptr<DeltaLite>& row = rows[size_t(index)];
    return Item(row, Item::FileListRow::file, row.get());
  }
  std::optional<bool> isItemExpandable(const Item& item) override {
    if (item.inspectorItem() == m_root) return true;
    if (item.fileListRow()) return false;
    return std::nullopt;
  }
  QWidget* viewForItem(const Item& item, QWidget* parent) override {
    if (!item.file()) return nullptr;
    auto* cell = new QLabel(item.file()->displayPath(), parent);
    cell->setContentsMargins(30, 1, 0, 1);
    return cell;
  }
  std::optional<int> heightOfDrawnItem(const Item&) override { return std::nullopt; }
  void drawItem(const Item&, QPainter*, const QStyleOptionViewItem&) override {}
  std::optional<QString> textOfDrawnItem(const Item&) override { return std::nullopt; }
  void selectionDidChange(const std::vector<Item>& selected) override { selections.push_back(selected); }
  void setAnimationsEnabled(bool enabled) override { animationsEnabled = enabled; }
  void setRepositoryController(std::shared_ptr<RepositoryController> value) override {
    controller = std::move(value);
  }
  void setUnfilteredFileRepresentations(std::vector<DeltaLite> files) override {
    rows.clear();
    // Each file gets its own heap object, so the address handed out in child() does not move when
    // the vector grows.
    for (DeltaLite& file : files) rows.push_back(std::make_shared<DeltaLite>(std::move(file)));
  }
  void observeSelectedPaths() override { ++observed; }
  void updateAvailableExtensions() override {}
  void selectRows(const QStringList&) override { ++reselected; }

  QStringList paths() const {
    QStringList result;
    for (const auto& row : rows) result << row->displayPath();
    return result;
  }

  // Replaced as a whole whenever the inspector passes new files, so an item made from an earlier
  // set does not refer to these objects.
  std::vector<std::shared_ptr<DeltaLite>> rows;
  // One entry per selection report, the latest at the back.
  std::vector<std::vector<Item>> selections;
  bool animationsEnabled = true;
  std::shared_ptr<RepositoryController> controller;
  int observed = 0;
  int reselected = 0;

 private:
  std::shared_ptr<CIItem> m_root;
};

class CommitInspectorViewControllerTest : public CommitInspectorTest {
 protected:
  void SetUp() override {
    CommitInspectorTest::SetUp();
    // The factory must be in place before a controller is created. It captures the fixture, so it
    // must not outlive the test, and TearDown puts an empty one in its place.
    CommitInspectorFileListFactory::setShared(
        {[](QWidget* parent) { return new QLineEdit(parent); },
         [this](CommitInspectorOutlineView*, std::shared_ptr<CIItem> rootItem, QWidget* filterBar) {
           ++listsMade;
           EXPECT_NE(filterBar, nullptr);
           auto list = std::make_unique<FakeFileList>(std::move(rootItem));
           // Ownership leaves with the returned pointer; the fixture keeps a plain pointer to look
           // inside, valid as long as the inspector holds the list.
           fileList = list.get();
           return std::unique_ptr<CommitInspectorFileList>(std::move(list));
         }});
    document->setDiffContext(DiffContext::commit);
  }
  void TearDown() override {
    // Tests that never call open() leave this null, and deleting null does nothing.
    delete window;
    CommitInspectorFileListFactory::setShared({});
    EXPECT_TRUE(
        pumpMainUntil([] { return CommitInspectorTreeEntryCell::iconQueue().operationCount() == 0; }));
    CommitInspectorTest::TearDown();
  }

  void open(bool tree, bool files) {
    window = attachWindow();
    controller = new CommitInspectorViewController(window);
    // Both options are set before the window is shown, so the first update already builds the
    // wanted parts. Tests make their selection before calling open() for the same reason.
    controller->setIncludeTree(tree);
    controller->setIncludeFileList(files);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(controller->view());
    window->resize(380, 900);
    window->show();
    ASSERT_TRUE(settled());
  }
  // Waits for every requested update to end.
  bool settled() {
    // The count stays above zero after the first update, so from then on this waits on the pending
    // flag alone. To be sure that one more update has run, use updateAndSettle().
    return pumpMainUntil(
        [&] { return controller->finishedUpdateCount() > 0 && !controller->hasPendingUpdate(); });
  }
  // Selects commits the way the history list does; a single commit's
  // changed files arrive as its commit diff.
  void select(const QStringList& shas) {
    std::vector<Changeset> changesets;
    for (const QString& sha : shas) changesets.push_back(changeset(sha));
    document->setSelectedChangesets(changesets);
    // With several commits no diff is delivered, so a test that needs file rows has to select
    // exactly one.
    if (shas.size() == 1) document->receiveCommitDiff(commitDiff(shas[0]));
  }
  std::shared_ptr<const CommitDiffResult> commitDiff(const QString& sha) {
    const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
    const Commit c = commit(*document, sha);
    // Stays empty for a root commit, which then is compared with nothing, so its files come out as
    // added.
    std::optional<Tree> parentTree;
    if (const std::optional<Commit> parent = c.firstParent()) parentTree = parent->tree();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    const std::shared_ptr<Diff> diff =
        Diff::treeToTreeLocked(options, repository, parentTree, c.tree(), std::nullopt);
    // The result names the commit and carries the document's own requester id, so it arrives as
    // the answer to this document's request.
    return std::make_shared<InternalCommitDiffResult>(sha, diff->deltas(), DiffContext::commit,
                                                      document->commitRequesterID());
  }
  // The outline's rows from the top as kind names (or the file's path).
  QStringList rows() const {
    QStringList result;
    CommitInspectorOutlineView* outline = controller->outlineView();
    for (int row = 0; row < outline->numberOfRows(); ++row) {
      const Item item = outline->itemAtRow(row);
      // An item without an inspector part is taken to be a file row, so its file is read without a
      // null check.
      result << (item.inspectorItem() ? CIItem::rawValue(item.inspectorItem()->type())
                                      : item.file()->displayPath());
    }
    return result;
  }
  void updateAndSettle() {
    // The count is taken before the request. Comparing with it proves that a new update ended,
    // which an earlier finished one could not.
    const int before = controller->finishedUpdateCount();
    controller->setNeedsUpdate();
    ASSERT_TRUE(pumpMainUntil(
        [&] { return controller->finishedUpdateCount() > before && !controller->hasPendingUpdate(); }));
  }

  RepositoryWindow* window = nullptr;
  CommitInspectorViewController* controller = nullptr;
  FakeFileList* fileList = nullptr;
  // Counts factory calls, which shows whether a list was reused or made again.
  int listsMade = 0;
};

QStringList repeated(const QStringList& part, int times) {
  QStringList result;
  for (int i = 0; i < times; ++i) result << part;
  return result;
}

}  // namespace

TEST_F(CommitInspectorViewControllerTest, OneCommitShowsItsCardSubjectTreeAndChangedFiles) {
  select({many});
  open(true, true);
  ASSERT_NE(fileList, nullptr);
  QStringList expected{S("card"), S("subject"), S("divider"), S("treeHeader"), S("fileListRoot")};
  // The folder number is the remainder by three: file 4 has 4 % 3 = 1 and is src/part1/file4.txt.
  for (int i = 0; i < kManyFiles; ++i) expected << S("src/part%1/file%2.txt").arg(i % 3).arg(i);
  // The first five rows must match in order, so sorting begins after them; file rows are compared
  // without regard to order.
  std::sort(expected.begin() + 5, expected.end());
  QStringList shown = rows();
  std::sort(shown.begin() + 5, shown.end());
  EXPECT_EQ(shown, expected);
  // Card, subject and divider are three items that belong to the same commit.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(controller->topLevelItems()[i]->changeset(), changeset(many));
  EXPECT_EQ(controller->rootTreeListItem()->changeset(), changeset(many));
  EXPECT_TRUE(controller->isItemExpandable(Item(controller->topLevelItems()[1])))
      << "the subject always offers its body";
  EXPECT_TRUE(fileList->animationsEnabled);
  EXPECT_EQ(fileList->controller, document->repositoryController());
  EXPECT_GT(fileList->observed, 0);
  EXPECT_GT(fileList->reselected, 0);
  EXPECT_TRUE(controller->outlineView()->allowsMultipleSelection());
  EXPECT_TRUE(controller->outlineView()->allowsEmptySelection());

  // Changed files can be selected, the rows of the inspector cannot.
  const int firstFile = 5;
  // Asks for the card, the tree header and the first file together. The first two are refused, so
  // one row stays selected and the list is told of one file.
  controller->outlineView()->selectRows({0, 3, firstFile}, false);
  EXPECT_EQ(controller->outlineView()->selectedRows(), QList<int>{firstFile});
  ASSERT_FALSE(fileList->selections.empty());
  EXPECT_EQ(fileList->selections.back().size(), 1u);
  EXPECT_NE(fileList->selections.back()[0].file(), nullptr);

  controller->filterFileList();
  // Focus may come through the event loop, so it is awaited instead of read at once.
  EXPECT_TRUE(pumpMainUntil([&] { return controller->filterBar()->hasFocus(); }));
}

TEST_F(CommitInspectorViewControllerTest, TwoCommitsShowTwoCardsInSelectionOrderAndTheFirstOnesTree) {
  select({root, merge});
  open(true, false);
  // Three rows per commit and then one tree header, seven in all: the tree appears once, however
  // many cards there are.
  EXPECT_EQ(rows(), (repeated({S("card"), S("subject"), S("divider")}, 2) << S("treeHeader")));
  const auto& items = controller->topLevelItems();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(items[i]->changeset(), changeset(root));
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(items[i]->changeset(), changeset(merge));
  EXPECT_EQ(controller->rootTreeListItem()->changeset(), changeset(root)) << "the tree is the first commit's";
  EXPECT_FALSE(controller->outlineView()->allowsMultipleSelection());
  EXPECT_FALSE(controller->outlineView()->allowsEmptySelection());

  using RefType = CommitInspectorSummaryViewModel::RefType;
  auto* first = dynamic_cast<CommitInspectorCardCell*>(controller->outlineView()->cellAtRow(0));
  // The first commit takes rows 0 to 2, so the second card is at row 3.
  auto* second = dynamic_cast<CommitInspectorCardCell*>(controller->outlineView()->cellAtRow(3));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->model()->refType(), RefType::a);
  EXPECT_EQ(second->model()->refType(), RefType::b);

  // Going back to one commit must undo what the pair changed: the second card, the a and b sides
  // and the limits on selection.
  select({longCommit});
  updateAndSettle();
  EXPECT_EQ(rows(), (QStringList{S("card"), S("subject"), S("divider"), S("treeHeader")}));
  EXPECT_TRUE(controller->outlineView()->allowsMultipleSelection());
  // The update made new items, so the cell is fetched again; the earlier pointer may refer to a
  // cell that is gone.
  first = dynamic_cast<CommitInspectorCardCell*>(controller->outlineView()->cellAtRow(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->model()->refType(), RefType::normal);
}

TEST_F(CommitInspectorViewControllerTest, OnlyTheSecondChangesetBeingACommitDescribesThatOne) {
  const Changeset workTree = Changeset::localCombined(document->repositoryController()->repository());
  document->setSelectedChangesets({workTree, changeset(merge)});
  open(true, false);
  EXPECT_EQ(rows(), (QStringList{S("card"), S("subject"), S("divider"), S("treeHeader")}));
  // The card and the tree use different rules here. The card takes the first changeset that is a
  // commit, the merge, while the tree stays with the first changeset, the working copy, and has
  // nothing to list.
  EXPECT_EQ(controller->firstInspectedCommit(), changeset(merge));
  EXPECT_EQ(controller->topLevelItems()[0]->changeset(), changeset(merge));
  EXPECT_EQ(controller->rootTreeListItem()->changeset(), workTree) << "the tree shows the first changeset";
  EXPECT_EQ(controller->rootTreeListItem()->numberOfChildren(), 0);
}

TEST_F(CommitInspectorViewControllerTest, TheWorkingCopyContextWithoutAConflictShowsNoCard) {
  select({many});
  // The commit stays selected on purpose: in this context the selection must not count, and
  // without a conflict there is nothing else to inspect.
  document->setDiffContext(DiffContext::workspace);
  open(true, false);
  EXPECT_TRUE(controller->inspectedChangesets().empty());
  EXPECT_EQ(rows(), QStringList{S("treeHeader")});
  EXPECT_EQ(controller->rootTreeListItem()->changeset(), std::nullopt);
}

// Outside a repository window an update changes nothing, and it ends: the
// inspector does not report an update in progress for ever.
TEST_F(CommitInspectorViewControllerTest, AnUpdateOutsideARepositoryWindowLeavesTheOutlineAndEnds) {
  // An ordinary widget is the host, so the controller finds no repository window. The fixture's
  // own window stays null in this test.
  QWidget plain;
  controller = new CommitInspectorViewController(&plain);
  controller->setIncludeFileList(true);
  auto* layout = new QVBoxLayout(&plain);
  layout->addWidget(controller->view());
  plain.show();
  const QStringList before = rows();
  controller->setNeedsUpdate();
  EXPECT_TRUE(pumpMainUntil([&] { return !controller->hasPendingUpdate(); }));
  // An update that could not run is over but does not count as finished. That is why settled(),
  // which needs a count above zero, cannot be used here.
  EXPECT_EQ(controller->finishedUpdateCount(), 0);
  EXPECT_EQ(rows(), before);
}

TEST_F(CommitInspectorViewControllerTest, ABurstOfSelectionChangesLeadsToOneUpdate) {
  select({many});
  open(false, false);
  const int before = controller->finishedUpdateCount();
  // Only the selection changes: the commit diff, a stream of its own,
  // stays the same.
  const QStringList shas{root, merge, longCommit, otherAuthor, many};
  // The ten writes follow each other without the main loop running in between, so they can be
  // merged. The last one has index 9 % 5 = 4, which is the commit shown at the start.
  for (int i = 0; i < 10; ++i) document->setSelectedChangesets({changeset(shas[i % shas.size()])});
  ASSERT_TRUE(pumpMainUntil([&] { return controller->finishedUpdateCount() > before; }));
  EXPECT_FALSE(controller->hasPendingUpdate());
  // Exactly one more: a higher count would mean that writes were handled one by one, the same
  // count that they were lost.
  EXPECT_EQ(controller->finishedUpdateCount(), before + 1);
  EXPECT_EQ(controller->topLevelItems()[0]->changeset(), changeset(many));
}

TEST_F(CommitInspectorViewControllerTest, ThePathFilterKeepsOnlyFilesNamedWhole) {
  select({many});
  open(false, true);
  struct Case {
    const char* name;
    QStringList pathspec;
    QStringList files;
  };
  // A path has to equal the file's full path. Naming the folder src/part1 lists nothing, though
  // file4.txt lies below it.
  const std::vector<Case> cases = {
      {"one file", {S("src/part1/file4.txt")}, {S("src/part1/file4.txt")}},
      {"a folder names no file below it", {S("src/part1")}, {}},
      {"two files, in the diff's order",
       {S("src/part2/file5.txt"), S("src/part0/file0.txt")},
       {S("src/part0/file0.txt"), S("src/part2/file5.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setPathspec(c.pathspec);
    // Waiting for the pending flag alone could end too early, before the new filter has reached
    // the controller, so its own copy of the filter is checked as well.
    ASSERT_TRUE(pumpMainUntil(
        [&] { return controller->pathspec() == c.pathspec && !controller->hasPendingUpdate(); }));
    QStringList listed = fileList->paths();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.files);
  }
  // An empty filter means no filter, so the full set of files has to return.
  document->setPathspec({});
  ASSERT_TRUE(
      pumpMainUntil([&] { return controller->pathspec().isEmpty() && !controller->hasPendingUpdate(); }));
  EXPECT_EQ(fileList->rows.size(), size_t(kManyFiles));
}

TEST_F(CommitInspectorViewControllerTest, TurningTheFileListOffAndOnReusesTheSameList) {
  select({many});
  open(false, true);
  ASSERT_EQ(listsMade, 1);
  EXPECT_TRUE(rows().contains(S("fileListRoot")));
  controller->setIncludeFileList(false);
  ASSERT_TRUE(settled());
  EXPECT_FALSE(rows().contains(S("fileListRoot")));
  EXPECT_FALSE(controller->hasPendingUpdate());
  controller->setIncludeFileList(true);
  // Waits for the row itself, because a count above zero was already reached before the list was
  // switched off.
  ASSERT_TRUE(
      pumpMainUntil([&] { return rows().contains(S("fileListRoot")) && !controller->hasPendingUpdate(); }));
  // Still one: switching off takes the list out of the outline but keeps the object for the next
  // time.
  EXPECT_EQ(listsMade, 1);
  // The four rows are card, subject, divider and the list's root; the tree is off, so it adds no
  // header.
  EXPECT_EQ(rows().size(), 4 + kManyFiles);
  // Writing the same value asks for nothing.
  controller->setIncludeFileList(true);
  // Read straight after the write, before a merged or delayed update could have run and cleared
  // the flag.
  EXPECT_FALSE(controller->hasPendingUpdate());
}

TEST_F(CommitInspectorViewControllerTest, OnlyThisDocumentsNotificationUpdatesTheInspector) {
  select({many});
  open(false, false);
  // A second document that is not in this window. The same notification is posted for it first, so
  // a controller that ignored the sender would show a pending update here.
  auto other = std::make_shared<RepositoryDocument>();
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate, other);
  EXPECT_FALSE(controller->hasPendingUpdate());
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate, document->notificationObject());
  // The flag is raised while the notification is being posted, so it can be read without pumping.
  EXPECT_TRUE(controller->hasPendingUpdate());
  EXPECT_TRUE(settled());
}

TEST_F(CommitInspectorViewControllerTest, TheFirstAppearanceOpensTheCardAndSubjectAndLaterItemsStartClosed) {
  select({longCommit});
  open(false, false);
  // The first update replaced the initial items with new, closed ones.
  CommitInspectorOutlineView* outline = controller->outlineView();
  EXPECT_FALSE(outline->isItemExpanded(Item(controller->topLevelItems()[1])));
  // Expanding the subject adds its body as a row between the subject and the divider.
  outline->expandItem(Item(controller->topLevelItems()[1]), false);
  EXPECT_EQ(rows(), (QStringList{S("card"), S("subject"), S("body"), S("divider")}));
  // Expansion belongs to the item, not to the commit. An update makes new items even for the same
  // commit, so the body opened above is closed again.
  updateAndSettle();
  EXPECT_EQ(rows(), (QStringList{S("card"), S("subject"), S("divider")}));
}

TEST(CommitInspectorPathFilterTest, EmptyKeepsEverythingAndOrderStays) {
  const auto file = [](const char* path) {
    // No old file is given, so the path the filter sees comes from the new one.
    return DeltaLite(std::nullopt, File::withPath(S(path)), DeltaType::modified);
  };
  const std::vector<DeltaLite> files = {file("b.txt"), file("dir/a.txt"), file("a.txt")};
  const auto paths = [](const std::vector<DeltaLite>& list) {
    QStringList result;
    for (const DeltaLite& d : list) result << d.displayPath();
    return result;
  };
  // The input is deliberately not sorted, so a filter that sorted its result would fail here.
  EXPECT_EQ(paths(CommitInspectorViewController::filteredByPathspec(files, {})),
            (QStringList{S("b.txt"), S("dir/a.txt"), S("a.txt")}));
  // The filter names a.txt first, yet b.txt comes first in the result: order follows the files,
  // not the filter. The file dir/a.txt is dropped, since a matching last part is not enough.
  EXPECT_EQ(paths(CommitInspectorViewController::filteredByPathspec(files, {S("a.txt"), S("b.txt")})),
            (QStringList{S("b.txt"), S("a.txt")}));
  EXPECT_TRUE(CommitInspectorViewController::filteredByPathspec(files, {S("dir")}).empty());
}

TEST_F(CommitInspectorViewControllerTest, TheWorkingCopyContextDuringAConflictShowsOursThenTheirs) {
  // Builds a real conflict: a branch from the root commit changes a.txt, and merging it into main
  // fails because main has its own version of that file.
  repo.git({S("checkout"), S("-q"), S("-b"), S("other"), root});
  const QString theirs = repo.commitFile(S("a.txt"), S("three\n"), S("Other work"));
  repo.git({S("checkout"), S("-q"), S("main")});
  int exitCode = 0;
  // The exit code is collected because this command is meant to fail.
  repo.git({S("merge"), S("-q"), S("other")}, &exitCode);
  ASSERT_NE(exitCode, 0) << "the merge stops at the conflict";
  document->setDiffContext(DiffContext::workspace);
  // The repository was changed by git directly, so the document is told to read it again.
  document->requestRefresh(RefreshTrigger::manual);
  const std::shared_ptr<ConflictStatus> conflicts = document->repositoryController()->conflictStatus();
  // The other side's commit is read in the background. Opening before it is known could show no
  // conflict and so no cards.
  ASSERT_TRUE(pumpMainUntil([&] { return conflicts->state().theirCommit.has_value(); }));
  open(false, false);
  // Ours is the tip of main, which is the commit with many files; theirs is the commit just made
  // on the other branch.
  EXPECT_EQ(controller->inspectedChangesets(), (std::vector{changeset(many), changeset(theirs)}));
  EXPECT_EQ(rows(), repeated({S("card"), S("subject"), S("divider")}, 2));
  // Three items per commit again, so index 3 is the card of their commit.
  EXPECT_EQ(controller->topLevelItems()[3]->changeset(), changeset(theirs));
}
