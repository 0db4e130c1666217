/*
 * Drives the conflict list view over a model of a repository with real merges and checks that
 * widgets and model stay in step both ways. The tests create commits or conflicts first, then open
 * the model, then call makeView, which hands that model to the view. Model changes made by direct
 * calls are checked at once, while loads and git commands are waited for with pumpMainUntil. The
 * last test holds a revert question open while git changes the repository underneath it.
 */
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/PlaceholderView.h"
#include "app/repository/ConflictListHeaderView.h"
#include "app/repository/ConflictListRow.h"
#include "app/repository/ConflictListSymbol.h"
#include "app/repository/ConflictListView.h"
#include "app/repository/ResolvedFileBadge.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace vantry;
using namespace vantry::test;

class ConflictListViewTest : public ConflictListModelTest {
 protected:
  // The view goes first, because it was built on the model and must not outlive what the base
  // fixture takes down.
  void TearDown() override {
    view.reset();
    ConflictListModelTest::TearDown();
  }

  // Needs open() to have run, since the model goes straight to the constructor. The view decides
  // when to call the factory, so the two counters tell how often it built the local changes part
  // and how often it announced its appearance.
  void makeView() {
    view = std::make_unique<ConflictListView>(model, [this](QWidget* parent) {
      ++localChangesViewsMade;
      // The parent passed in owns the label, so the test has nothing to delete.
      return ConflictListView::LocalChangesView{new QLabel(QStringLiteral("changes"), parent),
                                                [this] { ++localChangesAppearances; }};
    });
    view->resize(900, 700);
    view->show();
  }

  // Gives each file different text in base, ours and theirs, so that both sides changed the same
  // line and all three conflict.
  void mergeThreeFiles() {
    QHash<QString, QByteArray> base;
    QHash<QString, QByteArray> ours;
    QHash<QString, QByteArray> theirs;
    for (const QString& name : files) {
      base.insert(name, "base\n");
      ours.insert(name, "ours\n");
      theirs.insert(name, "theirs\n");
    }
    mergeInConflict(base, ours, theirs);
  }

  // Not in the order of the rows: the list shows a.txt, c.txt, dir/b.txt, so dir/b.txt is index 1
  // here but row 2 there.
  const QStringList files = {QStringLiteral("a.txt"), QStringLiteral("dir/b.txt"), QStringLiteral("c.txt")};
  std::unique_ptr<ConflictListView> view;
  int localChangesViewsMade = 0;
  int localChangesAppearances = 0;
};

TEST_F(ConflictListViewTest, TheHeaderSwitchesBetweenTheConflictsAndTheWorkingCopy) {
  mergeThreeFiles();
  open(true);
  makeView();
  ASSERT_FALSE(view->header()->isHidden());
  // The load may already be over when the view is made, so the loading content is checked only
  // while it is still pending.
  if (!model->haveLoadedLocalChanges()) {
    EXPECT_EQ(view->content(), ConflictListView::Content::loading);
  }
  ASSERT_TRUE(pumpMainUntil([&] { return model->haveLoadedLocalChanges(); }));
  EXPECT_EQ(view->content(), ConflictListView::Content::conflicts);
  // Segment 1 stands for the conflicts and segment 0 for the local changes.
  EXPECT_EQ(view->header()->selectedIndex(), 1);
  ASSERT_EQ(view->rows().size(), 3u);
  EXPECT_EQ(view->rows()[0]->record().relativePath, QStringLiteral("a.txt"));
  EXPECT_EQ(view->rows()[2]->record().relativePath, QStringLiteral("dir/b.txt"));
  EXPECT_EQ(view->header()->countLabel()->text(), QStringLiteral("3 conflicted files"));
  EXPECT_EQ(view->header()->stateLabel()->text(), model->summary());
  EXPECT_FALSE(view->header()->conflictSymbol()->isHidden());

  view->header()->picker()->click(0);
  EXPECT_TRUE(model->isShowingLocalChanges());
  EXPECT_FALSE(view->header()->isHidden());
  // Either content is right here, depending on whether the model counts the merge's files as local
  // changes.
  EXPECT_EQ(view->content(), model->hasLocalChanges() ? ConflictListView::Content::localChanges
                                                      : ConflictListView::Content::placeholder);
  view->header()->picker()->click(1);
  EXPECT_FALSE(model->isShowingLocalChanges());
  EXPECT_EQ(view->content(), ConflictListView::Content::conflicts);
  // The model's own switch moves the control.
  model->toggleLocalChanges();
  EXPECT_EQ(view->header()->selectedIndex(), 0);
  model->showConflicts();
  EXPECT_EQ(view->header()->selectedIndex(), 1);
  // Local changes were chosen twice, by the picker and by the model, yet the factory may run once
  // at most; it need not run at all if the placeholder was shown.
  EXPECT_LE(localChangesViewsMade, 1);
}

TEST_F(ConflictListViewTest, TheCountAndSymbolFollowResolutionsWhileEveryRowStays) {
  mergeThreeFiles();
  open();
  makeView();
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    model->markResolved(file);
    // Counts down as the loop goes: a.txt leaves 2, dir/b.txt leaves 1, c.txt leaves 0. The label
    // is singular just for the middle step, as zero takes the plural too. Nothing is pumped in
    // between, so the header must follow within the markResolved call.
    EXPECT_EQ(view->header()->unresolvedFileCount(), 2 - files.indexOf(file));
    EXPECT_EQ(view->header()->countLabel()->text(),
              QString::number(2 - files.indexOf(file)) + (files.indexOf(file) == 1
                                                              ? QStringLiteral(" conflicted file")
                                                              : QStringLiteral(" conflicted files")));
  }
  EXPECT_TRUE(view->header()->conflictSymbol()->isHidden());
  EXPECT_FALSE(view->header()->checkmark()->isHidden());
  EXPECT_EQ(view->rows().size(), 3u);
  EXPECT_FALSE(view->rows()[0]->badge()->isHidden());
}

TEST_F(ConflictListViewTest, SelectionAndFocusFollowTheModelBothWays) {
  mergeThreeFiles();
  open(true);
  makeView();
  ASSERT_TRUE(pumpMainUntil([&] { return model->haveLoadedLocalChanges(); }));
  // Qt gives keyboard focus only within the active window, so the hasFocus checks below depend on
  // this activation having arrived.
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(pumpMainUntil([&] { return view->isActiveWindow(); }));

  view->list()->setCurrentRow(1);
  EXPECT_EQ(model->selectedRelativePath(), QStringLiteral("c.txt"));
  model->setSelectedRelativePath(QStringLiteral("dir/b.txt"));
  EXPECT_EQ(view->list()->currentRow(), 2);
  EXPECT_TRUE(view->rows()[2]->isSelected());
  // Clearing the model's selection must clear the list's too, not leave the last row selected.
  model->setSelectedRelativePath(std::nullopt);
  EXPECT_TRUE(view->list()->selectedItems().isEmpty());

  view->list()->setFocus();
  ASSERT_TRUE(pumpMainUntil([&] { return model->conflictListIsFocused(); }));
  model->setSelectedRelativePath(QStringLiteral("a.txt"));
  // A row is active when it is selected and the list has focus; dropping the focus below ends that
  // though the selection stays.
  EXPECT_TRUE(view->rows()[0]->isRowActive());
  model->setConflictListIsFocused(false);
  EXPECT_FALSE(view->list()->hasFocus());
  EXPECT_FALSE(view->rows()[0]->isRowActive());
  model->setConflictListIsFocused(true);
  EXPECT_TRUE(view->list()->hasFocus());
}

TEST_F(ConflictListViewTest, WithoutConflictsThereIsNoHeaderAndAPlaceholderForACleanWorkingCopy) {
  write(QStringLiteral("a.txt"), "a\n");
  commitAll();
  open(true);
  makeView();
  EXPECT_TRUE(view->header()->isHidden());
  ASSERT_TRUE(pumpMainUntil([&] { return model->haveLoadedLocalChanges(); }));
  // With no conflicts to show, the model falls to the local changes by itself.
  EXPECT_TRUE(model->isShowingLocalChanges());
  EXPECT_EQ(view->content(), ConflictListView::Content::placeholder);
  ASSERT_TRUE(view->placeholder());
  EXPECT_EQ(view->placeholder()->state().text, QStringLiteral("No Changes"));
  EXPECT_EQ(view->placeholder()->state().systemImageName, QStringLiteral("folder"));

  write(QStringLiteral("a.txt"), "changed\n");
  document->localChangesDiffManager()->requestUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return model->hasLocalChanges(); }));
  EXPECT_EQ(view->content(), ConflictListView::Content::localChanges);
  // Both counters are totals since makeView, so the placeholder phase and the switch together
  // account for one view and one appearance.
  EXPECT_EQ(localChangesViewsMade, 1);
  EXPECT_EQ(localChangesAppearances, 1);
}

// The list makes its rows again while a row's revert question is open (a
// new conflict came in): the answer still belongs to the file it asked
// about, and reverts it only while the file is as it was when asked.
TEST_F(ConflictListViewTest, ARevertAnswerOutlivesTheRowThatAskedAndNeedsTheFileAsAsked) {
  mergeThreeFiles();
  open();
  makeView();
  // Searches the view's present rows on each call, because a rebuild replaces them and an older
  // pointer would dangle.
  const auto rowOf = [&](const QString& file) -> ConflictListRow* {
    for (ConflictListRow* row : view->rows())
      if (row->record().relativePath == file) return row;
    return nullptr;
  };
  // Answers a copy of the file's state, or nullopt once the model no longer lists it, as after the
  // aborted merge.
  const auto record = [&](const QString& file) {
    for (const ConflictedFileSelectionState& listed : model->selectionStates())
      if (listed.relativePath == file) return std::optional(listed);
    return std::optional<ConflictedFileSelectionState>();
  };
  using Reason = ConflictActionRefusal::Reason;
  struct Case {
    const char* name;
    QString file;
    // What git does while the question is open, after the rebuild.
    std::function<void(const QString& file)> meanwhile;
    // Index into the question's buttons: 0 is Cancel, 1 is Revert.
    int answer;
    std::optional<Reason> refusal;
  };
  // The cases share one repository, so their order counts: "cancelled" leaves a.txt resolved for
  // "reverted" to start from, and the abort comes last because it empties the list.
  const std::vector<Case> cases{
      {"cancelled", QStringLiteral("a.txt"), {}, 0, std::nullopt},
      {"reverted", QStringLiteral("a.txt"), {}, 1, std::nullopt},
      {"the conflict came back", QStringLiteral("c.txt"),
       [&](const QString& file) {
         git({QStringLiteral("checkout"), QStringLiteral("-m"), QStringLiteral("--"), file});
         ASSERT_TRUE(pumpMainUntil([&] { return record(file) && !record(file)->isResolved; }));
       },
       1, Reason::changedWhileAsked},
      {"the merge was aborted", QStringLiteral("dir/b.txt"),
       [&](const QString&) {
         git({QStringLiteral("merge"), QStringLiteral("--abort")});
         ASSERT_TRUE(pumpMainUntil([&] { return model->selectionStates().isEmpty(); }));
       },
       1, Reason::changedWhileAsked},
  };
  // Gives each case a new file name, new1.txt to new4.txt, so that every arrival is a conflict not
  // listed before.
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refusals.clear();
    // Resolved by hand: reverting it discards what the list cannot redo.
    if (!record(c.file)->isResolved) {
      git({QStringLiteral("add"), QStringLiteral("--"), c.file});
      ASSERT_TRUE(pumpMainUntil([&] { return record(c.file)->isResolved; }));
    }
    // A copy taken before the question opens, to compare with after a cancel.
    const ConflictedFileSelectionState asked = *record(c.file);
    HeldAlerts question;
    ASSERT_TRUE(rowOf(c.file));
    // Turns null when the row is destroyed, which is how the wait below knows that the asking row
    // is gone.
    const QPointer<ConflictListRow> asking(rowOf(c.file));
    asking->badge()->button()->click();
    ASSERT_EQ(question.openCount(), 1u);
    EXPECT_EQ(question.shown.front().buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Revert")}));

    const QString arrived = QStringLiteral("new%1.txt").arg(++added);
    addIndexConflict(arrived);
    // The list lets go of its old rows later, as a view does.
    ASSERT_TRUE(pumpMainUntil([&] {
      // Deletions put off with deleteLater may not be delivered by an event loop pumped by hand,
      // so they are sent explicitly; otherwise the old row could linger and the wait run out.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return record(arrived) && asking.isNull();
    }));
    if (c.meanwhile) c.meanwhile(c.file);
    // Taken after git's interference and just before the answer, so a later difference can come
    // only from what followed the answer.
    const QString stages = unmergedPaths().join(QLatin1Char(','));
    const QByteArray text = contents(c.file);
    question.answer(c.answer);

    if (c.refusal) {
      ASSERT_TRUE(pumpMainUntil([&] { return !refusals.empty(); }));
      EXPECT_EQ(refusals.front().reason, *c.refusal);
      EXPECT_EQ(refusals.front().relativePath, c.file);
    } else if (c.answer == 1) {
      // A revert that goes through makes the file unmerged in the index again, with neither side
      // chosen.
      ASSERT_TRUE(pumpMainUntil([&] { return !record(c.file)->isResolved; }));
      EXPECT_TRUE(unmergedPaths().contains(c.file));
      EXPECT_FALSE(record(c.file)->isOursSelected() || record(c.file)->isTheirsSelected());
    } else {
      EXPECT_TRUE(mainQueueServes());
      EXPECT_EQ(*record(c.file), asked);
    }
    ASSERT_TRUE(mainQueueServes());
    // A cancelled or refused revert must leave both the index's unmerged paths and the file's
    // bytes as they were.
    if (c.answer == 0 || c.refusal) {
      EXPECT_EQ(unmergedPaths().join(QLatin1Char(',')), stages);
      EXPECT_EQ(contents(c.file), text);
    }
    if (!c.refusal) {
      EXPECT_TRUE(refusals.empty());
    }
  }
}
