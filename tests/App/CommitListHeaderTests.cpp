#include "GitCore/repository/ConflictStatus.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "app/repository/CommitListHeader.h"
#include "app/repository/WorkspaceCellModel.h"
#include "app/repository/WorkspaceCellView.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;

class CommitListHeaderTest : public ConflictListModelTest {};

TEST_F(CommitListHeaderTest, TheRowCountsConflictsWhileThereAreSomeElseChangedFiles) {
  QHash<QString, QByteArray> base;
  QHash<QString, QByteArray> ours;
  QHash<QString, QByteArray> theirs;
  for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}) {
    base.insert(name, "base\n");
    ours.insert(name, "ours\n");
    theirs.insert(name, "theirs\n");
  }
  mergeInConflict(base, ours, theirs);
  open(true);
  const std::shared_ptr<LocalChangesDiffManager> changes = document->localChangesDiffManager();
  ASSERT_TRUE(changes);
  CommitListHeader header;
  EXPECT_EQ(header.model()->deltaOrConflictCount(), 0);
  header.setDocument(document);
  EXPECT_EQ(header.model()->deltaOrConflictCount(), 3);

  // Resolving all three leaves the working copy's changed files to count.
  for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}) {
    ConflictedFileSelectionState row = model->selectionStates().front();
    for (const ConflictedFileSelectionState& listed : model->selectionStates())
      if (listed.relativePath == name) row = listed;
    row.setTheirsSelected(true);
    model->updateSelectionState(row);
    model->resolve(model->selectionStates()[model->selectionStates().indexOf(row)]);
  }
  for (int i = 0; i < 10; ++i) write(QStringLiteral("new%1.txt").arg(i), "new\n");
  document->repositoryController()->status()->scheduleUpdate();
  changes->requestUpdate();
  ASSERT_TRUE(pumpMainUntil([&] {
    const LocalChangesDiffManager::Result result = changes->result();
    return document->repositoryController()->conflictStatus()->state().conflictCount == 0 && result &&
           result->diff().size() >= 10;
  }));
  const int changed = static_cast<int>(changes->result()->diff().size());
  EXPECT_EQ(header.model()->deltaOrConflictCount(), changed);

  // Without the document the count stays where it was.
  header.setDocument(nullptr);
  changes->setResult(nullptr);
  EXPECT_EQ(header.model()->deltaOrConflictCount(), changed);
}

TEST_F(CommitListHeaderTest, RowZeroIsTheWorkingCopyAndItsViewNeedsTheConflictList) {
  write(QStringLiteral("a.txt"), "a\n");
  commitAll();
  open();
  CommitListHeader header;
  EXPECT_EQ(header.numberOfHeaderRows(), 1);
  EXPECT_EQ(header.heightOfHeaderRow(3), CommitListHeader::kRowHeight);
  EXPECT_FALSE(header.changesetForHeaderRow(0).has_value());
  EXPECT_EQ(header.viewForHeaderRow(0), nullptr);

  header.setDocument(document);
  const std::optional<Changeset> workspace = header.changesetForHeaderRow(0);
  ASSERT_TRUE(workspace.has_value());
  EXPECT_EQ(workspace->kind(), Changeset::Kind::localCombined);
  EXPECT_FALSE(header.changesetForHeaderRow(1).has_value());

  std::unique_ptr<QWidget> view(header.viewForHeaderRow(0));
  ASSERT_TRUE(qobject_cast<WorkspaceCellView*>(view.get()));
  document->listModel.reset();
  EXPECT_EQ(header.viewForHeaderRow(0), nullptr);
}

// The list asks for the row again after every refill of its rows: it gets
// the one it holds, until that one is gone or the conflict list changes.
TEST_F(CommitListHeaderTest, TheListIsHandedItsWorkspaceRowAgain) {
  write(QStringLiteral("a.txt"), "a\n");
  commitAll();
  open();
  CommitListHeader header;
  header.setDocument(document);
  auto first = std::unique_ptr<QWidget>(header.viewForHeaderRow(0));
  ASSERT_TRUE(qobject_cast<WorkspaceCellView*>(first.get()));
  EXPECT_EQ(header.viewForHeaderRow(0), first.get());
  EXPECT_EQ(header.viewForHeaderRow(0), first.get());

  first.reset();
  auto second = std::unique_ptr<QWidget>(header.viewForHeaderRow(0));
  ASSERT_TRUE(qobject_cast<WorkspaceCellView*>(second.get()));

  // Another conflict list gets a row of its own; the old one stays with
  // whoever holds it.
  const std::shared_ptr<ConflictListModel> other = ConflictListModel::make(
      document->repositoryController(), [this] { return mergeToolFiles; }, &defaults);
  document->listModel = other;
  auto third = std::unique_ptr<QWidget>(header.viewForHeaderRow(0));
  ASSERT_TRUE(qobject_cast<WorkspaceCellView*>(third.get()));
  EXPECT_NE(third.get(), second.get());
  EXPECT_EQ(static_cast<WorkspaceCellView*>(third.get())->conflictListModel(), other);
}

// The row is highlighted while it is selected in the active window and the
// list has the focus; until the list's first selection change it keeps
// counting as highlighted.
TEST(CommitListHeaderHighlight, FollowsSelectionFocusAndTheActiveWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* table = new QTreeView(&window);
  QStandardItemModel rows(3, 1);
  table->setModel(&rows);
  auto* elsewhere = new QLineEdit(&window);
  layout->addWidget(table);
  layout->addWidget(elsewhere);
  window.show();
  QApplication::setActiveWindow(&window);
  table->setFocus();
  ASSERT_TRUE(pumpMainUntil([&] { return window.isActiveWindow() && table->hasFocus(); }));

  CommitListHeader header;
  header.setTableView(table);
  EXPECT_TRUE(header.model()->isHighlighted());
  table->setCurrentIndex(rows.index(1, 0));
  EXPECT_FALSE(header.model()->isHighlighted());

  struct Step {
    const char* name;
    std::function<void()> act;
    bool highlighted;
  };
  const std::vector<Step> steps = {
      {"row 0 selected", [&] { table->setCurrentIndex(rows.index(0, 0)); }, true},
      {"focus elsewhere", [&] { elsewhere->setFocus(); }, false},
      {"focus back", [&] { table->setFocus(); }, true},
      {"a commit row selected", [&] { table->setCurrentIndex(rows.index(2, 0)); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    ASSERT_TRUE(pumpMainUntil([&] { return header.model()->isHighlighted() == step.highlighted; }));
  }
  // Let go of the table, the row's selection no longer reaches the model,
  // neither at once nor from what was queued.
  header.setTableView(nullptr);
  table->setCurrentIndex(rows.index(0, 0));
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_FALSE(header.model()->isHighlighted());
}
