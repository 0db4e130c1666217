/*
 * Shows a text conflict and a binary one as two rows in a window and works them as a user would,
 * by clicks and keys. A press changes the record in the model, the model publishes, and sync hands
 * the rows their new records, which the tests read back through recordOf. Resolving or reverting
 * by a button and opening the merge tool may finish later, so those checks pump the main loop
 * first.
 */
#include "app/repository/ConflictButtonBoard.h"
#include "app/repository/ConflictListRow.h"
#include "app/repository/ConflictRowHeader.h"
#include "app/repository/ConflictSideButton.h"
#include "app/repository/ResolvedFileBadge.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;

using Side = ConflictSideButton::ConflictSide;

// A text conflict (a.txt, mergeable) and a binary one (img.bin), each shown
// in a row of a window, the rows following the model as the list does.
class ConflictListRowTest : public ConflictListModelTest {
 protected:
  void SetUp() override {
    ConflictListModelTest::SetUp();
    const QByteArray binaryBase("\x01\x02\x00\x03 base", 9);
    mergeInConflict(
        {{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("img.bin"), binaryBase}},
        {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 o", 5)}},
        {{QStringLiteral("a.txt"), "theirs\n"},
         {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 t", 5)}});
    open();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    // open() has filled the model by now, so each listed conflict gets its row here. The window
    // owns the rows, and the vector only points to them.
    for (const ConflictedFileSelectionState& state : model->selectionStates()) {
      auto* row = new ConflictListRow(model, state, window.get());
      rows.push_back(row);
      layout->addWidget(row);
    }
    // Stands for the list, which leaves the arrow keys to shortcuts.
    elsewhere = new QWidget(window.get());
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(elsewhere);
    // Subscribing comes last because either callback runs sync, which walks the rows. The
    // published value is ignored; sync reads the model.
    syncing = model->selectionStatesPublisher().subscribe([this](const auto&) { sync(); });
    focusing = model->selectedRelativePathPublisher().subscribe([this](const auto&) { sync(); });
  }
  // The callbacks reach the rows, which go with the window, so both subscriptions end before it.
  // The base fixture is torn down last, after the widgets made over its model are gone.
  void TearDown() override {
    syncing.cancel();
    focusing.cancel();
    window.reset();
    ConflictListModelTest::TearDown();
  }

  // What the list does on every change: hand each row its record, the
  // selection and the focus.
  void sync() {
    // Records are matched by path. A row whose path the model no longer lists keeps the record it
    // last had.
    for (ConflictListRow* row : rows)
      for (const ConflictedFileSelectionState& state : model->selectionStates())
        if (state.relativePath == row->record().relativePath)
          row->setState(state, model->selectedRelativePath(), model->conflictListIsFocused());
  }
  ConflictListRow* rowOf(const QString& path) const {
    for (ConflictListRow* row : rows)
      if (row->record().relativePath == path) return row;
    return nullptr;
  }
  ConflictedFileSelectionState recordOf(const QString& path) const { return rowOf(path)->record(); }

  void showActive() {
    window->show();
    QApplication::setActiveWindow(window.get());
    // The focus goes to the plain widget and not to a button, so that keys pressed there are left
    // to the shortcuts. Activation may arrive only later, hence the pumping.
    elsewhere->setFocus();
    ASSERT_TRUE(pumpMainUntil([&] { return window->isActiveWindow() && elsewhere->hasFocus(); }));
  }

  const QString text = QStringLiteral("a.txt");
  const QString binary = QStringLiteral("img.bin");
  std::unique_ptr<QWidget> window;
  std::vector<ConflictListRow*> rows;
  QWidget* elsewhere = nullptr;
  platform::Subscription syncing;
  platform::Subscription focusing;
};

TEST_F(ConflictListRowTest, SideButtonsChooseByTheFilesMergeabilityAndFocusTheList) {
  for (const QString& file : {text, binary}) {
    SCOPED_TRACE(file.toStdString());
    ConflictButtonBoard* board = rowOf(file)->board();
    board->sideButton(false)->click();
    // True asks for our side, false for theirs. Ours is pressed second: a.txt can be merged and
    // ends with both sides, while img.bin holds one side at a time and ours replaces theirs.
    board->sideButton(true)->click();
    EXPECT_TRUE(recordOf(file).isOursSelected());
    EXPECT_EQ(recordOf(file).isTheirsSelected(), recordOf(file).isMergeable);
    EXPECT_TRUE(model->conflictListIsFocused());
    // Pressing a chosen side clears it alone.
    board->sideButton(true)->click();
    EXPECT_FALSE(recordOf(file).isOursSelected());
    EXPECT_EQ(recordOf(file).isTheirsSelected(), recordOf(file).isMergeable);
    if (recordOf(file).isTheirsSelected()) board->sideButton(false)->click();
    // Taken away again so that the next round's check shows that file's own click setting the
    // focus.
    model->setConflictListIsFocused(false);
  }
}

TEST_F(ConflictListRowTest, SideButtonsNameTheirSideAndWhatItDid) {
  EXPECT_EQ(ConflictSideButton::sideFromRawValue(QStringLiteral("ours")), Side::ours);
  EXPECT_EQ(ConflictSideButton::sideFromRawValue(QStringLiteral("theirs")), Side::theirs);
  EXPECT_FALSE(ConflictSideButton::sideFromRawValue(QStringLiteral("Ours")).has_value());
  EXPECT_FALSE(ConflictSideButton::sideFromRawValue(QStringLiteral("THEIRS")).has_value());
  EXPECT_EQ(ConflictSideButton::sideTypeText(DeltaType::typeChange), QStringLiteral("type changed"));
  EXPECT_EQ(ConflictSideButton::sideTypeText(DeltaType::modified), QStringLiteral("modified"));
  using platform::ui::SystemColor;
  using platform::ui::SystemColors;
  EXPECT_EQ(ConflictSideButton::sideTypeColour(DeltaType::added),
            SystemColors::color(SystemColor::systemBlue));
  EXPECT_EQ(ConflictSideButton::sideTypeColour(DeltaType::deleted),
            SystemColors::color(SystemColor::systemPink));
  EXPECT_EQ(ConflictSideButton::sideTypeColour(DeltaType::modified),
            SystemColors::color(SystemColor::secondaryLabel));

  showActive();
  ConflictSideButton* ours = rowOf(text)->board()->sideButton(true);
  EXPECT_EQ(ours->sideStatus(), DeltaType::modified);
  EXPECT_EQ(ours->fill(), ConflictSideButton::Fill::none);
  // The toggle reaches the button through the subscription, so no sync is needed yet. The fill
  // goes from none to tertiary when the side is chosen, and to accent once the list has the focus
  // too. That focus has no subscription here, so its change needs the call to sync.
  model->toggleOurs(recordOf(text));
  EXPECT_EQ(ours->fill(), ConflictSideButton::Fill::tertiary);
  model->setConflictListIsFocused(true);
  sync();
  EXPECT_EQ(ours->fill(), ConflictSideButton::Fill::accent);
}

TEST_F(ConflictListRowTest, ArrowKeysAndReturnReachOnlyTheActiveRow) {
  showActive();
  ConflictButtonBoard* board = rowOf(text)->board();
  EXPECT_EQ(board->mainButton()->text(), QStringLiteral("Open Merge Tool"));
  EXPECT_FALSE(board->isArrowEmphasized(true) || board->isArrowEmphasized(false));
  EXPECT_FALSE(board->returnResolves());

  // Not selected: the keys do nothing.
  QTest::keyClick(elsewhere, Qt::Key_Left);
  EXPECT_FALSE(recordOf(text).isOursSelected());

  model->setSelectedRelativePath(text);
  model->setConflictListIsFocused(true);
  // The selection was published before the focus was set, so the rows hold the old focus until
  // this call. The active row is the selected one while the list has the focus, which leaves
  // img.bin inactive.
  sync();
  ASSERT_TRUE(rowOf(text)->isRowActive());
  EXPECT_FALSE(rowOf(binary)->isRowActive());
  // The keys toggle sides. Left takes ours and offers to resolve with it; Right adds theirs, and
  // with both chosen Return opens the merge tool. Left again drops ours, so the next Return
  // resolves with theirs and writes that side into the file.
  QTest::keyClick(elsewhere, Qt::Key_Left);
  EXPECT_TRUE(recordOf(text).isOursSelected());
  EXPECT_FALSE(recordOf(binary).isOursSelected());
  EXPECT_TRUE(board->isArrowEmphasized(true));
  EXPECT_EQ(board->mainButton()->text(), QStringLiteral("Resolve With Ours"));
  QTest::keyClick(elsewhere, Qt::Key_Right);
  EXPECT_EQ(board->mainButton()->text(), QStringLiteral("Open Merge Tool"));
  EXPECT_TRUE(board->isArrowEmphasized(true) && board->isArrowEmphasized(false));
  QTest::keyClick(elsewhere, Qt::Key_Return);
  ASSERT_TRUE(pumpMainUntil([&] { return document->mergeToolRequests.size() == 1; }));
  EXPECT_EQ(document->mergeToolRequests.front(), text);

  QTest::keyClick(elsewhere, Qt::Key_Left);
  EXPECT_EQ(board->mainButton()->text(), QStringLiteral("Resolve With Theirs"));
  QTest::keyClick(elsewhere, Qt::Key_Return);
  ASSERT_TRUE(pumpMainUntil([&] { return recordOf(text).isResolved; }));
  EXPECT_EQ(contents(text), QByteArray("theirs\n"));
  EXPECT_TRUE(rowOf(text)->board()->isHidden());
  EXPECT_FALSE(rowOf(text)->badge()->isHidden());
}

TEST_F(ConflictListRowTest, AFileThatCannotBeMergedShowsAHintUntilASideIsChosen) {
  ConflictButtonBoard* board = rowOf(binary)->board();
  // isHidden reads a widget's own flag and so works in a window that is never shown, where
  // isVisible would be false throughout. The hint and the button are hidden by their containers,
  // hence parentWidget.
  EXPECT_FALSE(board->hint()->parentWidget()->isHidden());
  EXPECT_TRUE(board->mainButton()->parentWidget()->isHidden());
  board->sideButton(false)->click();
  EXPECT_TRUE(board->hint()->parentWidget()->isHidden());
  EXPECT_FALSE(board->mainButton()->parentWidget()->isHidden());
  EXPECT_EQ(board->mainButton()->text(), QStringLiteral("Resolve With Theirs"));

  // Without a list model the button does nothing.
  ConflictButtonBoard alone(nullptr, recordOf(binary));
  alone.mainButton()->click();
  EXPECT_FALSE(recordOf(binary).isResolved);
}

TEST_F(ConflictListRowTest, TheBadgeRevertsAtOnceOrAfterConfirmingAMergeToolResult) {
  ConflictListRow* row = rowOf(text);
  ASSERT_TRUE(row->header());
  EXPECT_FALSE(row->historyButton()->isHidden());
  EXPECT_TRUE(row->badge()->isHidden());

  // One side: the badge's button reverts without asking.
  row->board()->sideButton(true)->click();
  row->board()->mainButton()->click();
  ASSERT_TRUE(pumpMainUntil([&] { return recordOf(text).isResolved; }));
  EXPECT_EQ(row->badge()->state(), ResolvedFileBadge::ResolvedState::ours);
  EXPECT_TRUE(row->historyButton()->isHidden());
  row->badge()->button()->click();
  ASSERT_TRUE(pumpMainUntil([&] { return !recordOf(text).isResolved; }));
  EXPECT_TRUE(alerts.shown.empty());
  // Reverted, the card chooses no side and offers both again.
  EXPECT_FALSE(recordOf(text).isOursSelected() || recordOf(text).isTheirsSelected());
  EXPECT_FALSE(row->board()->isHidden());
  EXPECT_EQ(row->board()->mainButton()->text(), QStringLiteral("Open Merge Tool"));

  // Both sides, resolved in the merge tool: Cancel keeps it, Revert reverts.
  row->board()->sideButton(true)->click();
  row->board()->sideButton(false)->click();
  ASSERT_TRUE(recordOf(text).isOursSelected() && recordOf(text).isTheirsSelected());
  // Staging removes the file's unmerged entries from the index, standing in for a merge tool's
  // result, before markResolved tells the model. With both sides chosen the badge then takes the
  // mergetool state.
  git({QStringLiteral("add"), text});
  model->markResolved(text);
  EXPECT_EQ(row->badge()->state(), ResolvedFileBadge::ResolvedState::mergetool);
  EXPECT_EQ(row->badge()->button()->text(), QStringLiteral("Revert\u2026"));
  // The answer is the index of the button in the alert: 0 is Cancel and keeps the file resolved, 1
  // further down is Revert.
  alerts.answers = {0};
  row->badge()->button()->click();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.back().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Revert")}));
  EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Revert Changes"));
  EXPECT_EQ(alerts.shown.back().informativeText,
            QStringLiteral("Your merge tool changes will be discarded. This cannot be undone."));
  EXPECT_TRUE(recordOf(text).isResolved);
  alerts.answers = {1};
  row->badge()->button()->click();
  EXPECT_EQ(alerts.shown.size(), 2u);
  ASSERT_TRUE(pumpMainUntil([&] { return !recordOf(text).isResolved; }));
  // Reverting also restores the conflict in the index, undoing the git add above, so git lists the
  // file as unmerged again.
  EXPECT_TRUE(unmergedPaths().contains(text));
}

TEST_F(ConflictListRowTest, WhileTheMergeToolIsOpenTheBadgeGoesBackToIt) {
  mergeToolFiles = {QUrl::fromLocalFile(path(binary))};
  // Asks the model directly, without the notification. img.bin is not resolved, yet its board
  // gives way to the badge, whose button asks for the merge tool again and resolves nothing.
  model->refreshMergeToolStates();
  ConflictListRow* row = rowOf(binary);
  EXPECT_TRUE(row->board()->isHidden());
  EXPECT_EQ(row->badge()->state(), ResolvedFileBadge::ResolvedState::usingMergetool);
  EXPECT_TRUE(row->badge()->resolvedLabel()->isHidden());
  row->badge()->button()->click();
  ASSERT_TRUE(pumpMainUntil([&] { return document->mergeToolRequests.size() == 1; }));
  EXPECT_EQ(document->mergeToolRequests.front(), binary);
  EXPECT_FALSE(recordOf(binary).isResolved);
}

TEST_F(ConflictListRowTest, TheHistoryLinkNamesTheFileAndItsRepositoryApartAndTheCardKeepsItsWidths) {
  const QUrl repository = QUrl::fromLocalFile(root);
  const std::optional<QUrl> link =
      ConflictListRow::fileHistoryLink(repository, QStringLiteral("dir/sub/f.txt"));
  ASSERT_TRUE(link.has_value());
  // Taking the link apart again shows that file and repository travel separately: the file path
  // alone would not tell where root ends and dir/sub begins.
  const std::optional<UniversalLinkComponents> parts = historyLinkComponents(*link);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->file.toLocalFile(), root + QStringLiteral("/dir/sub/f.txt"));
  EXPECT_EQ(parts->repository.toLocalFile(), root);

  ConflictedFileSelectionState longPath = recordOf(text);
  ConflictListRow row(model, longPath);
  EXPECT_EQ(row.minimumWidth(), ConflictListRow::kMinimumWidth);
  EXPECT_EQ(row.maximumWidth(), ConflictListRow::kMaximumWidth);
  // A row without a model has neither header nor history button, so code that uses these pointers
  // must expect null; the board is still made.
  ConflictListRow withoutModel(nullptr, recordOf(text));
  EXPECT_EQ(withoutModel.header(), nullptr);
  EXPECT_EQ(withoutModel.historyButton(), nullptr);
  EXPECT_FALSE(withoutModel.board()->isHidden());
}
