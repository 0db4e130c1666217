/*
 * Runs the inspector's changed-files list over a real repository and checks folder grouping,
 * filtering, and the two-way link between the outline's selection and the document's selected
 * paths. A test calls open(), which builds the controller in a window and waits for its first
 * update, then select(), which gives the document a changeset together with the diff computed for
 * it. The rows arrive later through the event loop, so tests wait with pumpMainUntil and read the
 * outline back as strings through listRows(). The list factory is shared state: SetUp registers it
 * and TearDown clears it.
 */
#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/Tree.h"
#include "GitKit/historyview/filelist/DirectoryGroup.h"
#include "GitKit/historyview/filelist/FileListFilter.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"
#include "GitKit/historyview/inspector/CommitInspectorFileListAdapter.h"
#include "GitKit/historyview/inspector/CommitInspectorFilterBar.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "platform/OperationQueue.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;

using Item = CommitInspectorOutlineItem;
using Row = CommitInspectorOutlineItem::FileListRow;

namespace {

// The inspector of a repository window with the changed-files list the
// windows register, over the fixture's repository.
class CommitInspectorFileListAdapterTest : public CommitInspectorTest {
 protected:
  // The base SetUp comes first because it creates the repository and opens the document that the
  // last line configures. The list has to be registered before open() builds a controller that
  // asks for one.
  void SetUp() override {
    CommitInspectorTest::SetUp();
    CommitInspectorFileListAdapter::registerShared();
    document->setDiffContext(DiffContext::commit);
  }
  void TearDown() override {
    delete window;
    CommitInspectorFileListFactory::setShared({});
    // Icon loads run on a queue reached through a static function, so a load can outlast the cell
    // that asked for it. Draining the queue before the base TearDown keeps such work from running
    // on into the next test.
    EXPECT_TRUE(
        pumpMainUntil([] { return CommitInspectorTreeEntryCell::iconQueue().operationCount() == 0; }));
    CommitInspectorTest::TearDown();
  }

  void open() {
    window = attachWindow();
    controller = new CommitInspectorViewController(window);
    controller->setIncludeFileList(true);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(controller->view());
    window->resize(380, 900);
    window->show();
    // A first finished update with nothing pending means the outline is settled, so later row
    // numbers do not shift under the test. A failed ASSERT here leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(pumpMainUntil(
        [&] { return controller->finishedUpdateCount() > 0 && !controller->hasPendingUpdate(); }));
  }
  CommitInspectorFileListAdapter* list() const {
    return dynamic_cast<CommitInspectorFileListAdapter*>(controller->fileListController());
  }
  // The test computes the diff itself and delivers it as a finished result, so the list does not
  // depend on when a background request would complete.
  void select(const QString& sha) {
    document->setSelectedChangesets({changeset(sha)});
    document->receiveCommitDiff(commitDiff(sha));
  }
  std::shared_ptr<const CommitDiffResult> commitDiff(const QString& sha) {
    const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
    const Commit c = commit(*document, sha);
    std::optional<Tree> parentTree;
    // The diff is taken against the first parent. A commit without parents leaves parentTree
    // empty, and the tree is then compared with nothing.
    if (const std::optional<Commit> parent = c.firstParent()) parentTree = parent->tree();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    const std::shared_ptr<Diff> diff =
        Diff::treeToTreeLocked(options, repository, parentTree, c.tree(), std::nullopt);
    // The result carries the document's own requester ID along with the sha, as an answer to a
    // request the document made would.
    return std::make_shared<InternalCommitDiffResult>(sha, diff->deltas(), DiffContext::commit,
                                                      document->commitRequesterID());
  }
  // The rows of the list from the top: "/" before a folder's name, the
  // display path of a file, "(none)" for the placeholder.
  QStringList listRows() const {
    QStringList result;
    CommitInspectorOutlineView* outline = controller->outlineView();
    for (int row = 0; row < outline->numberOfRows(); ++row) {
      const Item item = outline->itemAtRow(row);
      // Rows without a file-list kind, such as the card and the subject, are skipped, so positions
      // in the result are not outline row numbers.
      if (!item.fileListRow()) continue;
      if (item.file()) {
        result << item.file()->displayPath();
      } else if (item.fileListRow() == Row::placeholder) {
        result << S("(none)");
      } else {
        const CommitInspectorOutlineModel* model = outline->outlineModel();
        // A folder's name is read from the model's accessible text, so comparing these strings
        // also checks what assistive technology is told about a group row.
        result << S("/") + model->data(model->indexOf(item), Qt::AccessibleTextRole).toString();
      }
    }
    return result;
  }
  int rowOf(const QString& path) const {
    CommitInspectorOutlineView* outline = controller->outlineView();
    for (int row = 0; row < outline->numberOfRows(); ++row)
      if (const LiteDelta* file = outline->itemAtRow(row).file(); file && file->displayPath() == path)
        return row;
    // A file that the filter has hidden ends up here too, which lets tests use -1 to mean "not
    // shown at present".
    return -1;
  }
  bool showsFiles(int count) const {
    int files = 0;
    // Repository paths are relative and never begin with a slash, so the prefix tells folders from
    // files. A count of 0 holds both for the placeholder and for a list with no rows at all.
    for (const QString& row : listRows())
      if (!row.startsWith(QLatin1Char('/')) && row != S("(none)")) ++files;
    return files == count;
  }

  RepositoryWindow* window = nullptr;
  CommitInspectorViewController* controller = nullptr;
};

// Builds the same text listRows() gives for a folder, so the two can be compared directly. An
// empty name stands for the top of the repository.
QString folder(const QString& name) { return S("/") + DirectoryGroup::displayName(name); }

}  // namespace

TEST_F(CommitInspectorFileListAdapterTest, SelectingACommitListsItsChangedFilesByFolder) {
  open();
  select(many);
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(kManyFiles); }))
      << listRows().join(S(", ")).toStdString();
  ASSERT_NE(list(), nullptr);
  ASSERT_NE(qobject_cast<CommitInspectorFilterBar*>(controller->filterBar()), nullptr);
  EXPECT_EQ(list()->filterState(),
            qobject_cast<CommitInspectorFilterBar*>(controller->filterBar())->state().get())
      << "the bar and the list narrow by one state";

  const QStringList rows = listRows();
  QStringList expected;
  for (int part = 0; part < 3; ++part) {
    expected << folder(S("src/part%1").arg(part));
    // The fixture puts file i in folder i % 3, so part1 holds 1, 4, 7 and so on up to 28. The
    // expected order is numeric: file4 comes before file10, which a plain text sort would reverse.
    for (int i = part; i < kManyFiles; i += 3) expected << S("src/part%1/file%2.txt").arg(part).arg(i);
  }
  EXPECT_EQ(rows, expected);
  // Folders are group rows, files the only rows that can be selected.
  CommitInspectorOutlineView* outline = controller->outlineView();
  // Each top-level item above the list takes one row, so their number is also the row of the first
  // folder. This would no longer hold if one of them were expanded.
  const int firstFolder = int(controller->topLevelItems().size());
  EXPECT_TRUE(controller->isGroupItem(outline->itemAtRow(firstFolder)));
  EXPECT_FALSE(controller->shouldSelectItem(outline->itemAtRow(firstFolder)));
  EXPECT_TRUE(controller->shouldSelectItem(outline->itemAtRow(firstFolder + 1)));
  EXPECT_GT(outline->rectOfRow(firstFolder).height(), 0);
  EXPECT_GT(outline->rectOfRow(firstFolder + 1).height(), 0);

  // Another commit replaces the files.
  select(otherAuthor);
  ASSERT_TRUE(pumpMainUntil([&] {
    return listRows() == QStringList{folder(QString()), S("d.txt")};
  })) << listRows().join(S(", ")).toStdString();
}

TEST_F(CommitInspectorFileListAdapterTest, TheFilterBarNarrowsTheFilesAndShowsThePlaceholderForNone) {
  open();
  select(many);
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(kManyFiles); }));
  FileListFilterState* state = list()->filterState();

  auto* bar = qobject_cast<CommitInspectorFilterBar*>(controller->filterBar());
  bar->filter()->searchField()->setText(S("file2"));
  // QLineEdit::setText does not emit textEdited, which is reserved for typing. The signal is
  // emitted by hand so that the bar reacts as it would to a user.
  Q_EMIT bar->filter()->searchField()->textEdited(S("file2"));
  // file2 and file20 to file29.
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(11); })) << listRows().join(S(", ")).toStdString();
  EXPECT_FALSE(listRows().contains(S("src/part1/file1.txt")));
  EXPECT_TRUE(listRows().contains(S("src/part2/file20.txt")));

  // This time the text goes straight into the shared state, past the search field, and the list
  // has to follow it just the same.
  state->setFilterText(S("no such file"));
  ASSERT_TRUE(pumpMainUntil([&] { return listRows() == QStringList{S("(none)")}; }))
      << listRows().join(S(", ")).toStdString();

  state->reset();
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(kManyFiles); }));

  controller->filterFileList();
  EXPECT_TRUE(pumpMainUntil([&] { return bar->filter()->searchField()->hasFocus(); }))
      << "the filter action puts the keyboard in the search field";
}

TEST_F(CommitInspectorFileListAdapterTest,
       TheOutlinesFileSelectionAndTheWindowsSelectedPathsFollowEachOther) {
  open();
  select(many);
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(kManyFiles); }));
  CommitInspectorOutlineView* outline = controller->outlineView();

  const QString first = S("src/part1/file4.txt");
  const QString second = S("src/part2/file5.txt");
  // The document's paths are compared right after this call with no events pumped, so the
  // selection has to be written through at once. They are expected in row order.
  outline->selectRows({rowOf(first), rowOf(second)}, false);
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), (QStringList{first, second}));

  // Paths chosen elsewhere (the diff text, another window) select rows.
  SelectedRelativePaths paths = document->selectedRelativePaths();
  // Only the entry for the commit context is replaced; paths held for other contexts go back as
  // they were read.
  paths[DiffContext::commit] = QStringList{S("src/part0/file9.txt")};
  document->setSelectedRelativePaths(paths);
  ASSERT_TRUE(
      pumpMainUntil([&] { return outline->selectedRows() == QList<int>{rowOf(S("src/part0/file9.txt"))}; }));

  // A reload of the whole outline keeps the selection of the files.
  controller->setNeedsUpdate();
  // The count is taken before events are pumped, so the wait ends only after one more update
  // finishes. An update that finished earlier cannot satisfy it.
  const int before = controller->finishedUpdateCount();
  ASSERT_TRUE(pumpMainUntil(
      [&] { return controller->finishedUpdateCount() > before && !controller->hasPendingUpdate(); }));
  EXPECT_EQ(outline->selectedRows(), QList<int>{rowOf(S("src/part0/file9.txt"))});
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit),
            QStringList{S("src/part0/file9.txt")})
      << "putting the selection back does not write it";
}

TEST_F(CommitInspectorFileListAdapterTest, FilteringReplacesOnlyTheFileRowsAndKeepsTheWindowsSelection) {
  open();
  select(many);
  ASSERT_TRUE(pumpMainUntil([&] { return showsFiles(kManyFiles); }));
  CommitInspectorOutlineView* outline = controller->outlineView();
  // The pointer is kept to be compared after each filter change: a rebuilt outline would put a
  // different widget in row 0.
  QWidget* card = outline->cellAtRow(0);
  ASSERT_NE(card, nullptr);
  const QString chosen = S("src/part2/file5.txt");
  outline->selectRows({rowOf(chosen)}, false);
  ASSERT_EQ(document->selectedRelativePaths().value(DiffContext::commit), QStringList{chosen});

  FileListFilterState* state = list()->filterState();
  for (const auto& [text, shown] : std::vector<std::pair<QString, int>>{
           {S("file2"), 11}, {S("no such file"), 0}, {S("file5"), 1}, {QString(), kManyFiles}}) {
    SCOPED_TRACE(text.toStdString());
    state->setFilterText(text);
    ASSERT_TRUE(pumpMainUntil([&] {
      // An empty result waits for the placeholder itself, because showsFiles(0) would already be
      // true for a list that has no rows yet.
      return shown == 0 ? listRows() == QStringList{S("(none)")} : showsFiles(shown);
    })) << listRows().join(S(", ")).toStdString();
    EXPECT_EQ(outline->cellAtRow(0), card) << "the card above the files stays";
    EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), QStringList{chosen})
        << "files leaving the list are not the user deselecting them";
    // The row is looked up again in each round because filtering moves it. With "file2" the chosen
    // file5.txt is hidden and the row is -1; with "file5" it returns as the one file shown, and
    // its row has to be selected again.
    const int row = rowOf(chosen);
    EXPECT_EQ(outline->selectedRows(), row >= 0 ? QList<int>{row} : QList<int>{});
  }
}
