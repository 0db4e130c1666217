/*
 * Drives a repository document through its menu commands against a real conflicted merge and
 * checks each result three ways: in the conflict list's rows, in the files on disk and in git's
 * own index. The fixture builds the merge, opens the folder and hands every test the document and
 * its list model. Tests select a row, send commands through the document, then pump the main loop
 * until a row or an alert changes, since results can arrive after the command returns. Several
 * tests change the repository behind the list's back with plain git commands, so where they do or
 * don't pump decides what the list knows at the press.
 */
#include "GitKit/document/RepositoryWindow.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/VantryRepoDocument.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/ConflictListModelFixture.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainUntil;

// A merge stopped on two conflicted text files, opened as the application
// opens a repository folder.
class ConflictActions : public vantry::test::GitRepositoryFixture {
 protected:
  // Both branches rewrite the single line of each file from a common base, so git can't merge
  // either one and both files end up unmerged. The contents name their side, which lets tests read
  // off which side won: main holds "ours", side holds "theirs".
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("a.txt"), "base\n");
    write(QStringLiteral("b.txt"), "base\n");
    commitAll(QStringLiteral("base"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
    write(QStringLiteral("a.txt"), "theirs\n");
    write(QStringLiteral("b.txt"), "theirs\n");
    commitAll(QStringLiteral("theirs"));
    // Going back to main before the third commit makes the histories diverge; without it the merge
    // would fast-forward and leave no conflict.
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("a.txt"), "ours\n");
    write(QStringLiteral("b.txt"), "ours\n");
    commitAll(QStringLiteral("ours"));
    mergeWithConflicts(QStringLiteral("side"));

    fixture.controller->finishLaunching();
    // The callback leaves document null when opening fails or yields another document type, so the
    // wait below then times out and fails the setup instead of crashing a test.
    fixture.controller->openDocument(
        QUrl::fromLocalFile(root), true,
        [this](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
          document = qobject_cast<VantryRepoDocument*>(opened);
        });
    ASSERT_TRUE(pumpMainUntil([&] { return document != nullptr; }));
    ASSERT_NE(document->conflictListModel(), nullptr);
    model = document->conflictListModel().get();
    // Both rows must be listed before a test starts, because row() records a failure for a path it
    // can't find.
    ASSERT_TRUE(pumpMainUntil([&] { return model->selectionStates().size() == 2; }, 10s));
  }
  // The documents are closed while the repository still exists; the base class's teardown comes
  // after.
  void TearDown() override {
    EXPECT_TRUE(vantry::test::closeDocuments(fixture.controller->documents()));
    GitRepositoryFixture::TearDown();
  }

  // Sets path and focus together, because the commands depend on both: a selected row without
  // focus leaves the side toggles without effect.
  void select(const char* path, bool focused = true) {
    model->setSelectedRelativePath(QString::fromUtf8(path));
    model->setConflictListIsFocused(focused);
  }
  // Returns a copy, so changing it has no effect on the list until it is passed to
  // updateSelectionState. A missing path records a non-fatal failure and yields a default state,
  // so a wait built on this keeps polling but the test still fails.
  ConflictedFileSelectionState row(const char* path) const {
    for (const ConflictedFileSelectionState& state : model->selectionStates())
      if (state.relativePath == QLatin1String(path)) return state;
    ADD_FAILURE() << "no row " << path;
    return {};
  }
  // Asks git instead of the model, so a test can tell a row that merely claims to be resolved from
  // an index that agrees. The filter U lists unmerged paths, one per line, and the path has to
  // match a whole line.
  bool conflicted(const char* path) const {
    return git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")})
        .split(QLatin1Char('\n'))
        .contains(QLatin1String(path));
  }
  // Sends the command without looking at its enabled state, so tests can also press what the menu
  // would grey out. A failed assertion here leaves this helper but not the calling test.
  void perform(const QString& command, const QVariant& value = {}) {
    ASSERT_TRUE(document->handles(command));
    document->perform({command, value, {}});
  }
  // Gives the first open merge document, or null while there is none, which makes it usable as a
  // polling condition.
  Keel2MergeDocument* mergeDocument() const {
    for (const auto& held : fixture.controller->documents())
      if (auto* found = qobject_cast<Keel2MergeDocument*>(held.get())) return found;
    return nullptr;
  }
  platform::ui::CommandItemState item(const QString& command) const {
    platform::ui::CommandItemState state;
    document->validate({command, {}, {}}, state);
    return state;
  }

  ControllerFixture fixture;
  // Answers are indexes into an alert's buttons, and shown keeps growing over a test, so later
  // checks count the earlier alerts too.
  vantry::test::ScriptedAlerts alerts;
  VantryRepoDocument* document = nullptr;
  // Not owned: it points at the object behind the document's conflictListModel() and is good only
  // as long as that is.
  ConflictListModel* model = nullptr;
};

TEST_F(ConflictActions, TheChosenSideResolvesAndRevertBringsTheConflictBack) {
  // Without the list's focus the side keys change nothing.
  select("a.txt", false);
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  EXPECT_FALSE(row("a.txt").isOursSelected());

  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  EXPECT_TRUE(row("a.txt").isOursSelected());
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  EXPECT_EQ(contents(QStringLiteral("a.txt")), "ours\n");
  EXPECT_FALSE(conflicted("a.txt"));

  select("b.txt");
  perform(VantryRepoDocument::kToggleTheirsSelectionCommand);
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("b.txt").isResolved; }));
  EXPECT_EQ(contents(QStringLiteral("b.txt")), "theirs\n");
  EXPECT_FALSE(conflicted("b.txt"));

  // One side chosen: reverted at once, without asking.
  perform(VantryRepoDocument::kRevertCommand);
  // Checked before any pumping, so this covers the moment of the press itself.
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_TRUE(pumpMainUntil([&] { return !row("b.txt").isResolved; }));
  EXPECT_TRUE(conflicted("b.txt"));
  // The marker proves that the conflict text was written back to the file, not just that the index
  // entry became unmerged again.
  EXPECT_TRUE(contents(QStringLiteral("b.txt")).contains("<<<<<<<"));
}

TEST_F(ConflictActions, AMergeToolResolutionIsRevertedOnlyOnceConfirmed) {
  // Staged as the merge tool stages it, the row choosing neither side.
  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  ConflictedFileSelectionState merged = row("a.txt");
  ASSERT_TRUE(merged.isResolved);
  // The row stays resolved while its chosen side is cleared. That combination, resolved with no
  // side, is what makes the revert ask first; the index still holds the staged file.
  merged.setOursSelected(false);
  model->updateSelectionState(merged);

  // Cancel comes first: it is the default button, the one Return presses.
  alerts.answers = {0};
  perform(VantryRepoDocument::kRevertCommand);
  // No wait is needed here: for this row the question is put up, and answered by the script,
  // before perform returns.
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("Revert Changes"));
  EXPECT_EQ(alerts.shown.front().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Revert")}));
  EXPECT_EQ(alerts.windows.front(), static_cast<QWidget*>(document->repositoryWindow()));
  EXPECT_TRUE(row("a.txt").isResolved) << "cancelled";
  EXPECT_FALSE(conflicted("a.txt"));

  // Index 1 is "Revert" in the button order checked above, so the same command now goes through.
  alerts.answers = {1};
  perform(VantryRepoDocument::kRevertCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return !row("a.txt").isResolved; }));
  EXPECT_TRUE(conflicted("a.txt"));
}

TEST_F(ConflictActions, TheListFollowsTheIndexAsGitChangesIt) {
  write(QStringLiteral("a.txt"), "by hand\n");
  // Staging replaces the unmerged entries with an ordinary one, which is all git needs to count
  // the file as resolved. No command is sent to the document, so the row can change only because
  // the list noticed the index.
  git({QStringLiteral("add"), QStringLiteral("a.txt")});
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }, 10s));
  EXPECT_TRUE(row("a.txt").isResolvedElsewhere);
  EXPECT_FALSE(row("b.txt").isResolved);

  // With -m, git recreates the conflicted merge for the path, which takes the resolution back and
  // must clear both flags on the row.
  git({QStringLiteral("checkout"), QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("a.txt")});
  ASSERT_TRUE(pumpMainUntil([&] { return !row("a.txt").isResolved; }, 10s));
  EXPECT_FALSE(row("a.txt").isResolvedElsewhere);
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ConflictActions, AStaleRowChangesNothingGitDidAndSaysWhy) {
  // git resolves the file by hand before the list has heard of it.
  write(QStringLiteral("a.txt"), "by hand\n");
  git({QStringLiteral("add"), QStringLiteral("a.txt")});
  // The listing holds mode, object id and stage, so comparing it later shows that the index entry
  // was left exactly as git staged it.
  const QString staged = git({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("a.txt")});
  // The test depends on the list still being behind. Pumping the main loop between the git add and
  // the resolve could let the row catch up, and the stale case would no longer be tested.
  ASSERT_FALSE(row("a.txt").isResolved);
  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  ASSERT_TRUE(row("a.txt").isOursSelected());
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }));

  EXPECT_EQ(contents(QStringLiteral("a.txt")), QByteArray("by hand\n"));
  EXPECT_EQ(git({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("a.txt")}), staged);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(alerts.shown.back().messageText.contains(QStringLiteral("no longer conflicted")))
      << alerts.shown.back().messageText.toStdString();
  EXPECT_TRUE(alerts.shown.back().informativeText.contains(QStringLiteral("resolved outside Vantry")));
  // The row says what the index holds, not the side it had chosen.
  EXPECT_TRUE(row("a.txt").isResolved);
  EXPECT_TRUE(row("a.txt").isResolvedElsewhere);
  EXPECT_FALSE(row("a.txt").isOursSelected());

  // Reverting a resolution made by hand is asked first; declined, it keeps it.
  alerts.answers = {0};
  perform(VantryRepoDocument::kRevertCommand);
  // Two in total: the earlier notice about the stale row, then this question.
  ASSERT_EQ(alerts.shown.size(), 2u);
  EXPECT_EQ(contents(QStringLiteral("a.txt")), QByteArray("by hand\n"));
  EXPECT_TRUE(row("a.txt").isResolved);
}

// git ends the merge before the list has heard of it: reverting a card and
// resolving another change nothing and say that the merge is over.
TEST_F(ConflictActions, AfterTheMergeIsAbortedACardChangesNothingAndSaysTheMergeIsOver) {
  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  select("b.txt");
  perform(VantryRepoDocument::kToggleTheirsSelectionCommand);
  // Comes before the abort on purpose: from the abort to the two presses nothing waits on the main
  // loop, so the rows still describe the merge that has just ended.
  ASSERT_TRUE(vantry::test::statusHasTakenInTheIndex(*document->repositoryController()));
  git({QStringLiteral("merge"), QStringLiteral("--abort")});

  select("a.txt");
  perform(VantryRepoDocument::kRevertCommand);
  select("b.txt");
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  // One alert for the revert and one for the resolve; neither action may swallow the other's
  // message.
  ASSERT_TRUE(pumpMainUntil([&] { return alerts.shown.size() == 2; }));
  for (const platform::ui::Alert& alert : alerts.shown) {
    EXPECT_EQ(alert.messageText, QStringLiteral("The merge is no longer in progress"));
    // The unmerged entries are gone here as they are after a hand resolution, so this makes sure
    // that the two situations get different explanations.
    EXPECT_FALSE(alert.informativeText.contains(QStringLiteral("resolved outside")));
  }
  EXPECT_EQ(contents(QStringLiteral("a.txt")), "ours\n");
  EXPECT_EQ(contents(QStringLiteral("b.txt")), "ours\n");
  // Empty porcelain output means that no tracked file differs and nothing untracked was left
  // behind.
  EXPECT_EQ(git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
}

// The file changes while the menu's revert question is open: the answer
// reverts nothing and the window says why.
TEST_F(ConflictActions, ARevertAnsweredAfterTheFileChangedSaysSoAndRevertsNothing) {
  // The file is staged with its conflict markers still in it. To git that is a resolution all the
  // same, and since no side was chosen in the list, reverting it has to ask.
  git({QStringLiteral("add"), QStringLiteral("a.txt")});
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }, 10s));
  select("a.txt");
  // Unlike the scripted alerts, this leaves the question open until answer() is called, which
  // gives the test room to change the file in between.
  vantry::test::HeldAlerts question;
  perform(VantryRepoDocument::kRevertCommand);
  ASSERT_EQ(question.openCount(), 1u);
  git({QStringLiteral("checkout"), QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("a.txt")});
  ASSERT_TRUE(pumpMainUntil([&] { return !row("a.txt").isResolved; }, 10s));
  // Read after git has recreated the conflict, so the later comparison shows that the late answer
  // did not write the file again.
  const QByteArray text = contents(QStringLiteral("a.txt"));

  question.answer(1);
  // The first entry is the question itself, the second the notice that replaces the revert.
  ASSERT_TRUE(pumpMainUntil([&] { return question.shown.size() == 2; }));
  EXPECT_EQ(question.shown.back().messageText, QStringLiteral("\u201ca.txt\u201d changed meanwhile"));
  EXPECT_EQ(contents(QStringLiteral("a.txt")), text);
  EXPECT_TRUE(conflicted("a.txt"));
}

TEST_F(ConflictActions, WhileGitHoldsTheIndexLockResolveChangesNothingAndSaysGitIsBusy) {
  const QString lock = root + QStringLiteral("/.git/index.lock");
  // Git takes this lock by creating the file and gives up if it already exists, so an empty file
  // is enough to block writes to the index.
  write(QStringLiteral(".git/index.lock"), "");
  const QByteArray index = contents(QStringLiteral(".git/index"));
  const QByteArray conflictText = contents(QStringLiteral("a.txt"));
  select("a.txt");
  perform(VantryRepoDocument::kToggleTheirsSelectionCommand);
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }));
  EXPECT_EQ(contents(QStringLiteral("a.txt")), conflictText);
  // Compares the raw bytes of the index, which is stricter than asking git whether the file is
  // still conflicted.
  EXPECT_EQ(contents(QStringLiteral(".git/index")), index);
  EXPECT_FALSE(row("a.txt").isResolved);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Git is busy"));
  EXPECT_TRUE(alerts.shown.back().informativeText.contains(lock));

  ASSERT_TRUE(QFile::remove(lock));
  // No side is toggled again: the choice of theirs has to survive the refused attempt, so that a
  // plain retry works once the lock is gone.
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  EXPECT_EQ(contents(QStringLiteral("a.txt")), QByteArray("theirs\n"));
  EXPECT_FALSE(conflicted("a.txt"));
}

TEST_F(ConflictActions, WhileOtherWorkHoldsTheRepositoryTheWindowServesAndTheResolveFollows) {
  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  const QByteArray conflictText = contents(QStringLiteral("a.txt"));
  ASSERT_TRUE(vantry::test::statusHasTakenInTheIndex(*document->repositoryController()));
  {
    // Holds the repository until the end of this block. The checks inside see the resolve still
    // waiting, and the wait after the block sees it carried out.
    vantry::test::RepositoryLockHolder holder(document->repositoryController()->repository());
    perform(VantryRepoDocument::kResolveSelectedFileCommand);
    EXPECT_TRUE(vantry::test::mainQueueServes());
    // The title still offers the resolve, so validating a menu item must neither wait for the
    // repository nor count the pending action as done.
    EXPECT_EQ(item(VantryRepoDocument::kResolveSelectedFileCommand).title,
              QStringLiteral("Resolve With Ours"));
    EXPECT_EQ(contents(QStringLiteral("a.txt")), conflictText);
    EXPECT_TRUE(conflicted("a.txt"));
  }
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  EXPECT_EQ(contents(QStringLiteral("a.txt")), "ours\n");
  EXPECT_FALSE(conflicted("a.txt"));
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ConflictActions, ARevertAsksAboutTheResolutionItFindsNotTheOneThePressSaw) {
  select("a.txt");
  perform(VantryRepoDocument::kToggleOursSelectionCommand);
  perform(VantryRepoDocument::kResolveSelectedFileCommand);
  ASSERT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
  select("b.txt");
  perform(VantryRepoDocument::kToggleTheirsSelectionCommand);
  ASSERT_TRUE(vantry::test::statusHasTakenInTheIndex(*document->repositoryController()));
  // Set in advance because the question comes up later, during the wait after the block, when the
  // queued revert gets its turn.
  alerts.answers = {0};
  {
    // b.txt's resolve waits for the repository, and the actions after it wait for the resolve.
    vantry::test::RepositoryLockHolder holder(document->repositoryController()->repository());
    perform(VantryRepoDocument::kResolveSelectedFileCommand);
    // Reverting a side's resolution asks nothing at the press...
    select("a.txt");
    perform(VantryRepoDocument::kRevertCommand);
    EXPECT_TRUE(alerts.shown.empty());
    // ...but before its turn the file became a merge tool's result.
    write(QStringLiteral("a.txt"), "merged by hand\n");
    git({QStringLiteral("add"), QStringLiteral("a.txt")});
    // The index now holds the hand-merged text, and the row is changed to match: resolved, no side
    // chosen. When the holder goes, b.txt is resolved first, then the revert of a.txt meets this
    // state and asks, though at the press the row still said ours.
    ConflictedFileSelectionState merged = row("a.txt");
    merged.setOursSelected(false);
    model->updateSelectionState(merged);
  }
  // Waits for both outcomes, since b.txt being resolved doesn't yet mean that the revert queued
  // behind it has run.
  ASSERT_TRUE(pumpMainUntil([&] { return row("b.txt").isResolved && !alerts.shown.empty(); }))
      << "a.txt resolved " << row("a.txt").isResolved << ", alerts " << alerts.shown.size();
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("Revert Changes"));
  EXPECT_TRUE(row("a.txt").isResolved) << "cancelled";
  EXPECT_EQ(contents(QStringLiteral("a.txt")), "merged by hand\n");
  EXPECT_FALSE(conflicted("a.txt"));
}

TEST_F(ConflictActions, TheMenuItemsNameWhatTheyWillDo) {
  struct Expected {
    const char* title;
    bool enabled;
  };
  // Each case gives the arrangement and the four menu items expected after it. The cases share one
  // document and build on each other, so their order matters: adding, moving or removing one
  // changes the starting state of those after it.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Expected ours, theirs, resolve, revert;
  };
  // The flags say which toggles to press, not which sides end up chosen. A side chosen by an
  // earlier case is switched off by pressing it again.
  const auto mark = [this](const char* path, bool ours, bool theirs) {
    select(path);
    if (ours) perform(VantryRepoDocument::kToggleOursSelectionCommand);
    if (theirs) perform(VantryRepoDocument::kToggleTheirsSelectionCommand);
  };
  const std::vector<Case> cases{
      {"without focus",
       [&] { select("a.txt", false); },
       {"Select 'Ours'", false},
       {"Select 'Theirs'", false},
       {"Resolve", false},
       {"Revert", false}},
      {"nothing chosen",
       [&] { mark("a.txt", false, false); },
       {"Select 'Ours'", true},
       {"Select 'Theirs'", true},
       {"Resolve", false},
       {"Revert", false}},
      {"ours chosen",
       [&] { mark("a.txt", true, false); },
       {"Deselect 'Ours'", true},
       {"Select 'Theirs'", true},
       {"Resolve With Ours", true},
       {"Revert", false}},
      {"both chosen",
       [&] { mark("b.txt", true, true); },
       {"Deselect 'Ours'", true},
       {"Deselect 'Theirs'", true},
       {"Open Merge Tool", true},
       {"Revert", false}},
      {"resolved with theirs",
       [&] {
         // The row for a.txt still has ours chosen from the "ours chosen" case. Pressing both
         // toggles turns ours off and theirs on, which leaves theirs alone, so the resolve takes a
         // side instead of opening the merge tool.
         mark("a.txt", true, true);
         perform(VantryRepoDocument::kResolveSelectedFileCommand);
         EXPECT_TRUE(pumpMainUntil([&] { return row("a.txt").isResolved; }));
       },
       {"Select 'Ours'", false},
       {"Select 'Theirs'", false},
       {"Resolve", false},
       {"Revert", true}},
      {"resolved in the merge tool",
       [&] {
         git({QStringLiteral("add"), QStringLiteral("b.txt")});
         // Tells the list directly that the file is resolved, without waiting for it to read the
         // index. The row had both sides chosen before, and its revert title must now end in an
         // ellipsis, the usual sign that a question follows.
         model->markResolved(QStringLiteral("b.txt"));
         select("b.txt");
       },
       {"Select 'Ours'", false},
       {"Select 'Theirs'", false},
       {"Resolve", false},
       {"Revert\u2026", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    for (const auto& [command, expected] : std::vector<std::pair<QString, Expected>>{
             {VantryRepoDocument::kToggleOursSelectionCommand, c.ours},
             {VantryRepoDocument::kToggleTheirsSelectionCommand, c.theirs},
             {VantryRepoDocument::kResolveSelectedFileCommand, c.resolve},
             {VantryRepoDocument::kRevertCommand, c.revert}}) {
      // Together with the case name this puts the command into the failure message, as the checks
      // below are shared by every combination.
      SCOPED_TRACE(command.toStdString());
      const platform::ui::CommandItemState state = item(command);
      EXPECT_EQ(state.title, QString::fromUtf8(expected.title));
      EXPECT_EQ(state.enabled, expected.enabled);
    }
  }
  // Swapping needs the comparison of two changesets.
  EXPECT_FALSE(item(Keel2BaseDocument::kSwapSidesCommand).enabled);
}

TEST_F(ConflictActions, TheMergeToolOpensTheNamedFileAndShowWorkspaceToggles) {
  select("a.txt");
  // The selection is on a.txt while the command carries b.txt, so this shows that the value given
  // with the command wins over the selected row.
  perform(VantryRepoDocument::kOpenMergeToolCommand, QStringLiteral("b.txt"));
  Keel2MergeDocument* merge = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] { return (merge = mergeDocument()) != nullptr; }, 30s));
  // The canonical form resolves symbolic links, which matters where the temporary folder is
  // reached through one.
  EXPECT_EQ(QFileInfo(merge->fileUrl().toLocalFile()).canonicalFilePath(), path(QStringLiteral("b.txt")));

  // The workspace shows while there are conflicts: each time the list
  // switches between the working copy's changes and the conflicts.
  ASSERT_TRUE(document->state().isShowingWorkspace);
  // Fixes the starting side, so that the first toggle must lead to the local changes and the
  // second back to the conflicts.
  model->showConflicts();
  perform(Keel2BaseDocument::kShowWorkspaceCommand);
  EXPECT_TRUE(model->isShowingLocalChanges());
  perform(Keel2BaseDocument::kShowWorkspaceCommand);
  EXPECT_FALSE(model->isShowingLocalChanges());

  // From the merge window: the repository's document shows its conflicts.
  model->showLocalChanges();
  // Sent to the merge document itself, since the perform helper goes to the repository's document.
  // The list was switched to local changes just before, so the wait can't succeed without this
  // command having an effect.
  merge->perform({Keel2BaseDocument::kShowConflictsCommand, {}, {}});
  ASSERT_TRUE(pumpMainUntil([&] { return !model->isShowingLocalChanges(); }, 30s));
}

TEST_F(ConflictActions, AFileTheMergeToolResolvesIsResolvedInTheListByTheMergeTool) {
  perform(VantryRepoDocument::kOpenMergeToolCommand, QStringLiteral("b.txt"));
  Keel2MergeDocument* merge = nullptr;
  ASSERT_TRUE(
      pumpMainUntil([&] { return (merge = mergeDocument()) && merge->textsLoaded().has_value(); }, 30s));
  ASSERT_EQ(merge->textsLoaded(), std::optional(true));
  ASSERT_EQ(merge->windowControllers().size(), 1u);
  auto* window = dynamic_cast<GitMergeToolWindowController*>(merge->windowControllers().front());
  ASSERT_NE(window, nullptr);
  // The right side is theirs, as the file's final content below confirms.
  window->keel2ViewController()->chooseAllFromRight();
  bool saved = false;
  merge->saveMerge([&](bool done) { saved = done; });
  // Checked straight after the call, so saveMerge has to run its callback before it returns here.
  // Marking the file resolved comes after the save, so that what gets staged is the merged text.
  ASSERT_TRUE(saved);
  ASSERT_TRUE(merge->markResolved());

  EXPECT_FALSE(conflicted("b.txt"));
  EXPECT_EQ(contents(QStringLiteral("b.txt")), "theirs\n");
  // Told by the merge tool, not found in the index as git's own doing.
  ASSERT_TRUE(
      pumpMainUntil([&] { return row("b.txt").isResolved && !row("b.txt").isResolvedElsewhere; }, 10s))
      << "resolved " << row("b.txt").isResolved << ", elsewhere " << row("b.txt").isResolvedElsewhere;
  // Resolving one file in the merge tool must leave the other conflict open.
  EXPECT_FALSE(row("a.txt").isResolved);
}

}  // namespace
}  // namespace vantry::app::test
