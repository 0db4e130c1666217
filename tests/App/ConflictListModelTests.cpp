/*
 * Puts small git repositories into stopped merges and rebases, opens them and checks the rows a
 * ConflictListModel builds from the conflicts git leaves behind. Git commands run beside the
 * document, so a test that changes the repository after opening it schedules a status update and
 * pumps the main loop until the model has followed. Other steps feed the model directly, with a
 * conflict state or a changed record, and read the result back at once. The last test only sorts
 * paths with the model's own comparison.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SummaryTracker.h"
#include "GitKit/document/RepositoryDocument.h"
#include "app/repository/ConflictListModel.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QRegularExpression>

using namespace vantry;
using namespace vantry::test;

// calm.txt changes on their side only, so git merges it by itself and it must not appear among the
// expected rows.
TEST_F(ConflictListModelTest, AMergeListsItsContentDeleteAndBinaryConflictsInDisplayOrder) {
  // The length is passed because the literal holds a zero byte, at which a plain C string would
  // end: 4 control bytes, a space and 4 letters make 9. The space also keeps the last escape from
  // taking b and a as hex digits.
  const QByteArray binaryBase("\x01\x02\x00\x03 base", 9);
  mergeInConflict({{QStringLiteral("dir/file10.txt"), "base\n"},
                   {QStringLiteral("dir/file2.txt"), "base\n"},
                   {QStringLiteral("b.txt"), "base\n"},
                   {QStringLiteral("gone.txt"), "base\n"},
                   {QStringLiteral("img.bin"), binaryBase},
                   {QStringLiteral("calm.txt"), "base\n"}},
                  {{QStringLiteral("dir/file10.txt"), "ours\n"},
                   {QStringLiteral("dir/file2.txt"), "ours\n"},
                   {QStringLiteral("b.txt"), "ours\n"},
                   {QStringLiteral("gone.txt"), QByteArray()},
                   {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00\x03 ours", 9)}},
                  {{QStringLiteral("dir/file10.txt"), "theirs\n"},
                   {QStringLiteral("dir/file2.txt"), "theirs\n"},
                   {QStringLiteral("b.txt"), "theirs\n"},
                   {QStringLiteral("gone.txt"), "theirs\n"},
                   {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00\x03 them", 9)},
                   {QStringLiteral("calm.txt"), "theirs\n"}});
  open();
  // The second list holds the delete and the binary conflict and none of the three text conflicts.
  // file2 precedes file10 because digits compare as numbers.
  expectRowsMatchGit(
      {QStringLiteral("b.txt"), QStringLiteral("dir/file2.txt"), QStringLiteral("dir/file10.txt"),
       QStringLiteral("gone.txt"), QStringLiteral("img.bin")},
      {QStringLiteral("gone.txt"), QStringLiteral("img.bin")});
  EXPECT_FALSE(model->isShowingLocalChanges());
  EXPECT_EQ(model->summary(), document->repositoryController()->summaryTracker()->summary());
}

TEST_F(ConflictListModelTest, ARebaseInConflictListsItsFile) {
  write(QStringLiteral("f.txt"), "base\n");
  commitAll(QStringLiteral("base"));
  // The branch is made between the two commits and not checked out, so main and topic both change
  // the one line of f.txt from the same base and the rebase must stop.
  git({QStringLiteral("branch"), QStringLiteral("topic")});
  write(QStringLiteral("f.txt"), "main\n");
  commitAll(QStringLiteral("on main"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("topic")});
  write(QStringLiteral("f.txt"), "topic\n");
  commitAll(QStringLiteral("on topic"));
  int exitCode = 0;
  git({QStringLiteral("rebase"), QStringLiteral("main")}, &exitCode);
  ASSERT_NE(exitCode, 0);
  open();
  expectRowsMatchGit({QStringLiteral("f.txt")}, {});

  // Resolved outside the application, the file keeps its row until the
  // rebase ends, shown as the index has it.
  git({QStringLiteral("add"), QStringLiteral("f.txt")});
  document->repositoryController()->status()->scheduleUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return model->selectionStates().front().isResolved; }));
  EXPECT_EQ(rowPaths(), QStringList{QStringLiteral("f.txt")});
  EXPECT_TRUE(model->selectionStates().front().isResolvedElsewhere);

  // Continuing a rebase opens an editor for the commit message. With true as the editor the
  // command succeeds at once and keeps the message, so the test does not hang.
  git({QStringLiteral("-c"), QStringLiteral("core.editor=true"), QStringLiteral("rebase"),
       QStringLiteral("--continue")});
  document->repositoryController()->status()->scheduleUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return model->selectionStates().isEmpty(); }));
  EXPECT_TRUE(model->isShowingLocalChanges());
}

TEST_F(ConflictListModelTest, TheListOnlyGrowsAndKeepsWhatTheUserChose) {
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("d.txt"), "base\n"}},
                  {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("d.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("d.txt"), "theirs\n"}});
  open();
  ConflictedFileSelectionState chosen = model->selectionStates().front();
  chosen.setOursSelected(true);
  model->updateSelectionState(chosen);
  // Turning to the local changes first gives the check after updateList something to prove: that
  // call has to bring the conflicts back.
  model->toggleLocalChanges();
  ASSERT_TRUE(model->isShowingLocalChanges());

  ConflictStatusState state = document->repositoryController()->conflictStatus()->state();
  model->updateList(state);
  // The same state again inserts nothing but shows the conflicts again.
  EXPECT_EQ(rowPaths(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
  EXPECT_FALSE(model->isShowingLocalChanges());

  // C.txt is put into the state by hand. It has a status for their side alone, which becomes
  // deleted, while our side, without an entry, reads as unmodified. It sorts between a.txt and
  // d.txt because case does not count; by character code the capital C would come first.
  state.conflictedPaths.insert(QStringLiteral("C.txt"));
  state.theirStatusForPath.insert(QStringLiteral("C.txt"), IndexEntryStatus::removed);
  model->updateList(state);
  EXPECT_EQ(rowPaths(),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("C.txt"), QStringLiteral("d.txt")}));
  EXPECT_TRUE(model->selectionStates().front().isOursSelected());
  EXPECT_EQ(model->selectionStates()[1].theirStatus, DeltaType::deleted);
  EXPECT_EQ(model->selectionStates()[1].ourStatus, DeltaType::unmodified);

  model->setSelectedRelativePath(QStringLiteral("C.txt"));
  ASSERT_TRUE(model->selectedSelectionState().has_value());
  EXPECT_EQ(model->selectedSelectionState()->relativePath, QStringLiteral("C.txt"));
  model->setSelectedRelativePath(QStringLiteral("elsewhere.txt"));
  EXPECT_FALSE(model->selectedSelectionState().has_value());

  // Ending the merge starts the list over.
  git({QStringLiteral("merge"), QStringLiteral("--abort")});
  document->repositoryController()->status()->scheduleUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return model->selectionStates().isEmpty(); }));
  EXPECT_TRUE(model->isShowingLocalChanges());
}

TEST_F(ConflictListModelTest, ResolutionsAreCountedAndMergeToolWindowsFollowed) {
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}}, {{QStringLiteral("a.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}});
  open();
  std::vector<ConflictListModel::SelectionStatesChange> changes;
  const platform::Subscription changeLog = model->selectionStatesChangePublisher().subscribe(
      [&](const ConflictListModel::SelectionStatesChange& change) { changes.push_back(change); });
  const ConflictedFileSelectionState unresolved = model->selectionStates().front();
  ConflictedFileSelectionState resolved = unresolved;
  resolved.isResolved = true;
  struct Step {
    const char* name;
    ConflictedFileSelectionState record;
    qint64 count;
  };
  // The count moves when a record changes between unresolved and resolved, not with each call: the
  // repeated steps leave it at 1 and at 0.
  const std::vector<Step> steps = {
      {"resolved", resolved, 1},
      {"resolved again", resolved, 1},
      {"reverted", unresolved, 0},
      {"reverted again", unresolved, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    model->updateSelectionState(step.record);
    EXPECT_EQ(defaults.integerValue(ConflictListModel::kResolveCountKey), step.count);
    EXPECT_EQ(model->selectionStates().front(), step.record);
  }
  // Four updates give four changes, so a repeated record is published too, though the count
  // ignores it. Each change carries the list before and after the update.
  ASSERT_EQ(changes.size(), steps.size());
  EXPECT_FALSE(changes.front().previous.front().isResolved);
  EXPECT_TRUE(changes.front().current.front().isResolved);
  // Reverting a resolution never takes the count below 0.
  defaults.setValue(ConflictListModel::kResolveCountKey, 0);
  model->updateSelectionState(resolved);
  model->updateSelectionState(unresolved);
  EXPECT_EQ(defaults.integerValue(ConflictListModel::kResolveCountKey), 0);
  ConflictedFileSelectionState stranger = unresolved;
  stranger.relativePath = QStringLiteral("not-listed.txt");
  stranger.isResolved = true;
  model->updateSelectionState(stranger);
  EXPECT_EQ(defaults.integerValue(ConflictListModel::kResolveCountKey), 0);

  model->updateSelectionState(resolved);
  mergeToolFiles = {QUrl::fromLocalFile(path(QStringLiteral("a.txt")))};
  // The notification makes the model look at the open merge tool files again. The checks follow
  // without pumping, so it has to be handled before post returns.
  platform::NotificationCenter::defaultCenter().post(ConflictListModel::kMergeToolDidOpenOrClose);
  EXPECT_TRUE(model->selectionStates().front().isMergeToolOpen);
  mergeToolFiles.clear();
  platform::NotificationCenter::defaultCenter().post(ConflictListModel::kMergeToolDidOpenOrClose);
  EXPECT_FALSE(model->selectionStates().front().isMergeToolOpen);
  EXPECT_EQ(defaults.integerValue(ConflictListModel::kResolveCountKey), 1);
}

TEST_F(ConflictListModelTest, WithoutConflictsTheWorkingCopyShowsAndItsSelectionIsRenewedOnce) {
  write(QStringLiteral("a.txt"), "a\n");
  commitAll();
  // Built by hand instead of through open(), because the selection and the subscription to it must
  // be in place before the model is made.
  document = std::make_shared<ConflictListTestDocument>();
  const QUrl url = QUrl::fromLocalFile(root);
  document->setFileUrl(url);
  document->read(url, QStringLiteral("com.quendar.vantry.repo"));
  ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  document->setSelectedRelativePaths({{DiffContext::workspace, {QStringLiteral("a.txt")}}});
  std::vector<QStringList> workspaceSelections;
  const platform::Subscription selections =
      document->selectedRelativePathsPublisher().subscribe([&](const SelectedRelativePaths& paths) {
        workspaceSelections.push_back(paths.value(DiffContext::workspace));
      });
  // Drops whatever was recorded before the model exists, so the selections counted below follow
  // from its creation.
  workspaceSelections.clear();
  model = ConflictListModel::make(
      document->repositoryController(), [] { return QList<QUrl>(); }, &defaults);
  EXPECT_TRUE(model->selectionStates().isEmpty());
  EXPECT_TRUE(model->isShowingLocalChanges());
  model->showConflicts();
  EXPECT_TRUE(model->isShowingLocalChanges());

  ASSERT_TRUE(pumpMainUntil([&] { return workspaceSelections.size() >= 2; }));
  // The renewal comes as two selections, an empty one and then the a.txt chosen before, so the
  // selection ends where it began.
  EXPECT_EQ(workspaceSelections, (std::vector<QStringList>{{}, {QStringLiteral("a.txt")}}));
  model->showLocalChanges();
  // Waiting for twice the delay gives another renewal time to appear; the count staying at 2 shows
  // that asking for the local changes again starts none.
  ASSERT_TRUE(pumpMainPastTimer(ConflictListModel::kLocalChangesResetDelay * 2));
  EXPECT_EQ(workspaceSelections.size(), 2u);
}

TEST(ConflictListModel, PathsDisplayInTheFileBrowsersOrder) {
  QStringList paths = {QStringLiteral("dir/file10.txt"),
                       QStringLiteral("dir/file2.txt"),
                       QStringLiteral("b.txt"),
                       QStringLiteral("B.txt"),
                       QStringLiteral("a10"),
                       QStringLiteral("a010b"),
                       QStringLiteral("a9")};
  // Digits compare by value, so a9 comes before a10, and a10 and a010b tie on 10 until the b makes
  // the second longer. Case only breaks a tie, capital first: B.txt ends up ahead of b.txt
  // although the input has them the other way round.
  std::sort(paths.begin(), paths.end(), ConflictListModel::displaysBefore);
  EXPECT_EQ(paths, (QStringList{QStringLiteral("a9"), QStringLiteral("a10"), QStringLiteral("a010b"),
                                QStringLiteral("B.txt"), QStringLiteral("b.txt"),
                                QStringLiteral("dir/file2.txt"), QStringLiteral("dir/file10.txt")}));
}
