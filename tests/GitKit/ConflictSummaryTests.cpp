/*
 * Exercises the boxes that present one side of a conflicted file, using a real merge that stops
 * with conflicts. The fixture waits until the document knows both conflicted paths and then
 * attaches the window under which the boxes are made. A box is given either a side and a path or a
 * commit and a path; in the first case it can be picked, in the second it only reports how the
 * commit changed the file. A pick goes from the click to a handler, which answers with
 * setSelected, and that stores it in the document by path. A separate fixture covers a popped
 * stash, where the other side has no commit.
 */
#include "GitCore/repository/ConflictStatus.h"
#include "GitKit/document/OursTheirsSelections.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/summary/CommitSummaryViewController.h"
#include "GitKit/historyview/summary/ConflictSummaryButton.h"
#include "GitKit/historyview/summary/ConflictSummaryView.h"
#include "GitKit/historyview/summary/ConflictSummaryViewController.h"
#include "GitKit/historyview/summary/PlaceholderLabel.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

using Side = ConflictSummaryReference;

// A merge that stops with two conflicts: both sides changed a.txt; theirs
// deleted b.txt, which ours changed.
class ConflictSummaryTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    repo.writeFile(S("a.txt"), S("base\n"));
    repo.writeFile(S("b.txt"), S("base\n"));
    base = repo.commitAll(S("base"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("topic")});
    repo.writeFile(S("a.txt"), S("theirs\n"));
    repo.git({S("rm"), S("-q"), S("b.txt")});
    theirs = repo.commitAll(S("topic"));
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.writeFile(S("a.txt"), S("ours\n"));
    // Ours has to change b.txt for the deletion on topic to conflict. Had ours left it alone, the
    // merge would simply delete the file.
    repo.writeFile(S("b.txt"), S("ours\n"));
    ours = repo.commitAll(S("main"));
    int exitCode = 0;
    repo.git({S("merge"), S("-q"), S("topic")}, &exitCode);
    // An exit code of zero would mean that the merge went through and left no conflict to test.
    ASSERT_NE(exitCode, 0);
    document = openDocument(repo);
    // The status may be null or incomplete right after opening. Both paths have to be known before
    // a test makes a box for either of them.
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto status = document->repositoryController()->conflictStatus();
      return status && status->state().conflictedPaths.size() == 2;
    }));
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
  }

  // Plays the part of the box's owner: the handler records what the box asks for and grants it by
  // calling setSelected. A click therefore ends up both in requests and in the document's stored
  // selections.
  ConflictSummaryViewController* box(Side side, const QString& path) {
    auto* made = new ConflictSummaryViewController(window);
    made->setDidChangeSelection([this, made](Side asked, bool selected) {
      requests.push_back({asked, selected});
      made->setSelected(selected);
    });
    // Comes after the handler is set, because a box whose side is already picked in the document
    // asks for that pick as soon as it learns its side and path.
    made->setReferenceAndRelativePath({{side, path}});
    return made;
  }

  // Reads the colour from the label's palette, so it sees the colour set for the text and not what
  // is painted.
  QColor statusColor(ConflictSummaryViewController* summary) {
    return summary->commitSummaryViewController()->statusLabel()->palette().color(QPalette::WindowText);
  }
  OursTheirsSelection stored(const QString& path) {
    return document->oursTheirsSelections()->selection(path);
  }

  FakeAvatarScope avatars;
  GitRepo repo;
  QString base, theirs, ours;
  std::shared_ptr<RepositoryDocument> document;
  RepositoryWindow* window = nullptr;
  // What the boxes asked for, oldest first. Tests clear it before a step whose requests they count
  // from zero.
  std::vector<std::pair<Side, bool>> requests;
};

}  // namespace

TEST_F(ConflictSummaryTest, EachSideShowsItsCommitAndHowItChangedTheFile) {
  struct Case {
    const char* name;
    Side side;
    QString path;
    QString title;
    QString sha;
    DeltaType type;
    QString label;
    SystemColor color;
  };
  // The change is that of the side against the common base: theirs removed b.txt, which gives
  // Deleted in pink. c.txt is not in conflict and counts as unmodified, yet the card still shows
  // the commit of ours.
  const std::vector<Case> cases = {
      {"ours, modified", Side::mine, S("a.txt"), S("Ours"), ours, DeltaType::modified, S("Modified"),
       SystemColor::secondaryLabel},
      {"theirs, modified", Side::theirs, S("a.txt"), S("Theirs"), theirs, DeltaType::modified, S("Modified"),
       SystemColor::secondaryLabel},
      {"theirs, deleted", Side::theirs, S("b.txt"), S("Theirs"), theirs, DeltaType::deleted, S("Deleted"),
       SystemColor::systemPink},
      {"a path not in conflict", Side::mine, S("c.txt"), S("Ours"), ours, DeltaType::unmodified,
       S("Unmodified"), SystemColor::secondaryLabel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConflictSummaryViewController* summary = box(c.side, c.path);
    CommitSummaryViewController* card = summary->commitSummaryViewController();
    EXPECT_EQ(card->titleLabel()->text(), c.title);
    ASSERT_TRUE(card->commit().has_value());
    EXPECT_EQ(card->commit()->oid().rawValue(), c.sha);
    EXPECT_EQ(summary->deltaType(), c.type);
    EXPECT_EQ(card->statusLabel()->text(), c.label);
    EXPECT_EQ(statusColor(summary), SystemColors::color(c.color));
  }
  // A side set as well as a commit: the side is shown.
  ConflictSummaryViewController* both = box(Side::mine, S("a.txt"));
  // The base commit differs from ours, so the id on the card tells which of the two settings won.
  both->setCommitAndRelativePath({{commit(*document, base), S("a.txt")}});
  EXPECT_EQ(both->commitSummaryViewController()->titleLabel()->text(), S("Ours"));
  EXPECT_EQ(both->commitSummaryViewController()->commit()->oid().rawValue(), ours);
}

TEST_F(ConflictSummaryTest, APickIsAskedForAndRememberedInTheDocument) {
  ConflictSummaryViewController* mine = box(Side::mine, S("a.txt"));
  // Nothing is stored for a.txt yet, so making the box asks for nothing.
  EXPECT_TRUE(requests.empty());
  mine->selectionButton()->click();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.back(), std::pair(Side::mine, true));
  EXPECT_TRUE(mine->selected());
  // The first value is the pick of ours and the second that of theirs, so one click on the box of
  // ours gives {true, false}.
  EXPECT_EQ(stored(S("a.txt")), (OursTheirsSelection{true, false}));
  EXPECT_EQ(mine->backgroundView()->fillColor(), SystemColors::color(SystemColor::selectedTextBackground));
  EXPECT_EQ(mine->backgroundView()->borderColor(), SystemColors::color(SystemColor::secondaryLabel));

  // Picking theirs keeps the pick of ours; setting the same value stores it
  // again.
  ConflictSummaryViewController* other = box(Side::theirs, S("a.txt"));
  // Calls the setter directly, bypassing the handler, so these steps test the storing alone.
  other->setSelected(true);
  other->setSelected(true);
  EXPECT_EQ(stored(S("a.txt")), (OursTheirsSelection{true, true}));
  // Dropping theirs must clear the second value only: {true, true} becomes {true, false}.
  other->setSelected(false);
  EXPECT_EQ(stored(S("a.txt")), (OursTheirsSelection{true, false}));
  EXPECT_EQ(other->backgroundView()->fillColor(), other->backgroundColour());
  EXPECT_EQ(other->backgroundView()->borderColor(), SystemColors::color(SystemColor::tertiaryLabel));

  // Boxes rebuilt with the diff text ask for the stored pick again.
  requests.clear();
  ConflictSummaryViewController* freshMine = box(Side::mine, S("a.txt"));
  // Theirs was dropped above, so this box asks for nothing and the single request counted below
  // comes from the box of ours.
  box(Side::theirs, S("a.txt"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front(), std::pair(Side::mine, true));
  // The box made its request while it was being set up, and the handler in box() granted it.
  EXPECT_TRUE(freshMine->selected());

  // Without a handler a click changes nothing; in commit mode neither.
  auto* silent = new ConflictSummaryViewController(window);
  silent->setReferenceAndRelativePath({{Side::theirs, S("b.txt")}});
  silent->selectionButton()->click();
  EXPECT_FALSE(silent->selected());
  requests.clear();
  auto* commitMode = new ConflictSummaryViewController(window);
  // This box does have a handler, so the empty list below shows that commit mode itself ignores
  // the click.
  commitMode->setDidChangeSelection([&](Side side, bool selected) { requests.push_back({side, selected}); });
  commitMode->setCommitAndRelativePath({{commit(*document, ours), S("a.txt")}});
  commitMode->selectionButton()->click();
  EXPECT_TRUE(requests.empty());
}

TEST_F(ConflictSummaryTest, ResolvingKeepsTheSidesVersion) {
  box(Side::mine, S("a.txt"))->resolveConflict();
  // The file is read without pumping the event loop, so resolveConflict has to have written it by
  // the time it returns.
  QFile a(repo.filePath(S("a.txt")));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), QByteArray("ours\n"));
  box(Side::theirs, S("b.txt"))->resolveConflict();
  // Theirs deleted b.txt, so keeping that side's version means that the file is gone.
  EXPECT_FALSE(QFile::exists(repo.filePath(S("b.txt"))));
  // The filter U lists paths that are still unmerged in the index. An empty answer shows that both
  // resolutions were recorded there, and not just in the working files.
  EXPECT_EQ(repo.git({S("diff"), S("--name-only"), S("--diff-filter=U")}), QString());
  // Nothing to resolve without a side.
  (new ConflictSummaryViewController(window))->resolveConflict();
}

TEST_F(ConflictSummaryTest, CommitModeShowsHowTheCommitChangedTheFile) {
  auto* summary = new ConflictSummaryViewController(window);
  CommitSummaryViewController* card = summary->commitSummaryViewController();
  summary->setCommitAndRelativePath({{commit(*document, theirs), S("b.txt")}});
  // A second update straight away: only its result is shown.
  summary->setCommitAndRelativePath({{commit(*document, theirs), S("a.txt")}});
  EXPECT_EQ(card->titleLabel()->text(), QString());
  // The change type is worked out in the background, so the label has to be waited for.
  ASSERT_TRUE(pumpMainUntil([&] { return card->statusLabel()->text() == S("Modified"); }));
  // Lets the remaining background work finish. A late result of the first update, Deleted for
  // b.txt, would by now have replaced the label's text, and the checks below would catch it.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(card->statusLabel()->text(), S("Modified"));
  EXPECT_EQ(summary->deltaType(), DeltaType::modified);
  EXPECT_EQ(card->commit()->oid().rawValue(), theirs);

  summary->setDeltaType(std::nullopt);
  summary->setCommitAndRelativePath({{commit(*document, theirs), S("b.txt")}});
  ASSERT_TRUE(pumpMainUntil([&] { return card->statusLabel()->text() == S("Deleted"); }));
  EXPECT_EQ(statusColor(summary), SystemColors::color(SystemColor::systemPink));

  // A path the commit did not touch: no change type, the status text stays.
  summary->setDeltaType(std::nullopt);
  summary->setCommitAndRelativePath({{commit(*document, theirs), S("untouched.txt")}});
  // The text cannot signal the end of this update, since it stays at Deleted, so the wait is for
  // the colour to be the neutral one and not pink.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return statusColor(summary) == SystemColors::color(SystemColor::secondaryLabel); }));
  // Gives a late result the chance to arrive before the checks that nothing was set.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(card->statusLabel()->text(), S("Deleted"));
  EXPECT_EQ(summary->deltaType(), std::nullopt);
}

TEST_F(ConflictSummaryTest, TheBoxIsADragSourceWhileDraggingIsEnabled) {
  ConflictSummaryViewController* summary = box(Side::mine, S("a.txt"));
  // Gives the box a definite size, so that the presses at (20, 20) below have a button to land on.
  summary->resize(300, 160);
  window->show();
  ConflictSummaryButton* button = summary->selectionButton();
  EXPECT_EQ(button->diffDragSourceType(), DiffDragSourceType::conflict);
  EXPECT_EQ(button->referenceAndRelativePath(), std::pair(Side::mine, S("a.txt")));
  EXPECT_EQ(ConflictSummaryButton::draggedText(), S("conflict summary"));
  EXPECT_FALSE(button->dragSnapshot().isNull());

  // With dragging on, a press and release without moving toggles.
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  // The press could still turn into a drag, so nothing is asked for until the release.
  EXPECT_TRUE(requests.empty());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(requests.size(), 1u);

  summary->setDraggingEnabled(false);
  EXPECT_EQ(button->diffDragSourceType(), std::nullopt);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(requests.size(), 2u);
  // The first click was granted by the handler and left the box selected, so the second asks for
  // false.
  EXPECT_EQ(requests.back(), std::pair(Side::mine, false));
}

// Shares the base fixture but not the merge, because the conflict has to come from a stash.
class ConflictSummaryAfterStashTest : public RepositoryDocumentTest {};

TEST_F(ConflictSummaryAfterStashTest, TheirsHasNoCommit) {
  FakeAvatarScope avatars;
  GitRepo repo;
  repo.commitFile(S("a.txt"), S("base\n"), S("base"));
  repo.writeFile(S("a.txt"), S("stashed\n"));
  repo.git({S("stash"), S("-q")});
  // Changes the same line as the stashed edit, which makes the pop below stop with a conflict.
  repo.commitFile(S("a.txt"), S("committed\n"), S("next"));
  int exitCode = 0;
  repo.git({S("stash"), S("pop"), S("-q")}, &exitCode);
  ASSERT_NE(exitCode, 0);
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ASSERT_TRUE(pumpMainUntil([&] {
    const auto status = document->repositoryController()->conflictStatus();
    return status && !status->state().conflictedPaths.empty();
  }));
  auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  auto* window = made->window();
  document->addRepositoryWindowController(std::move(made));
  auto* summary = new ConflictSummaryViewController(window);
  summary->setReferenceAndRelativePath({{Side::theirs, S("a.txt")}});
  CommitSummaryViewController* card = summary->commitSummaryViewController();
  EXPECT_EQ(card->titleLabel()->text(), S("Theirs"));
  // A stash pop that conflicts leaves no MERGE_HEAD behind, so there is no commit to name for
  // theirs and the card falls back to its placeholder.
  EXPECT_FALSE(card->commit().has_value());
  EXPECT_EQ(card->messageLabel()->placeholderText(), S("Applied Stash or Patch"));
}
