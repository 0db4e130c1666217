/*
 * Checks the row's header and its resolution badge on states built by hand, with no repository or
 * model behind them. Tables pair each state with the texts, marks and symbols it must give. The
 * header is fed new states through setState, while a new badge is made for each state that
 * stateFor derives, then narrowed and clicked.
 */
#include "app/repository/ConflictListSymbol.h"
#include "app/repository/ConflictRowHeader.h"
#include "app/repository/ResolvedFileBadge.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

const QUrl kRepository = QUrl::fromLocalFile(QStringLiteral("/work/my repo"));

// Sets the resolution and the type directly on the state, so a test can pair them freely, such as
// a deleted file that is still unresolved.
ConflictedFileSelectionState record(const QString& path, bool resolved, DeltaType type) {
  ConflictedFileSelectionState state(path, DeltaType::modified, DeltaType::deleted, false, false);
  state.isResolved = resolved;
  state.type = type;
  return state;
}

}  // namespace

TEST(ConflictRowHeader, ShowsTheNameOverItsFolderAndAMarkWhileConflicted) {
  struct Case {
    const char* name;
    QString path;
    QString fileName;
    QString folder;
  };
  for (const Case& c : std::vector<Case>{
           {"top level", QStringLiteral("a.txt"), QStringLiteral("a.txt"), QString()},
           {"two folders deep", QStringLiteral("src/lib/b c.txt"), QStringLiteral("b c.txt"),
            QStringLiteral("src/lib")},
       }) {
    SCOPED_TRACE(c.name);
    ConflictRowHeader header(kRepository, record(c.path, false, DeltaType::conflicted));
    // The path splits at its last slash: "src/lib/b c.txt" gives "b c.txt" over "src/lib", and a
    // top-level file leaves the folder empty.
    EXPECT_EQ(header.nameLabel()->text(), c.fileName);
    EXPECT_EQ(header.folderLabel()->text(), c.folder);
  }

  struct MarkCase {
    const char* name;
    bool resolved;
    DeltaType type;
    ConflictRowHeader::Mark mark;
  };
  // One header goes through all the cases, so each setState must also take down the mark of the
  // case before.
  ConflictRowHeader header(kRepository, record(QStringLiteral("d/f.txt"), false, DeltaType::conflicted));
  // Being unresolved outranks the type: a deleted file shows the conflict mark until it is
  // resolved, and only then the deleted one.
  for (const MarkCase& c : std::vector<MarkCase>{
           {"unresolved", false, DeltaType::conflicted, ConflictRowHeader::Mark::conflict},
           {"unresolved deleted", false, DeltaType::deleted, ConflictRowHeader::Mark::conflict},
           {"resolved", true, DeltaType::conflicted, ConflictRowHeader::Mark::none},
           {"resolved deleted", true, DeltaType::deleted, ConflictRowHeader::Mark::deleted},
       }) {
    SCOPED_TRACE(c.name);
    header.setState(record(QStringLiteral("d/f.txt"), c.resolved, c.type));
    EXPECT_EQ(header.mark(), c.mark);
    // isHidden tells whether the mark itself was hidden, which works although the header is never
    // shown; isVisible would be false throughout.
    EXPECT_EQ(!header.conflictMark()->isHidden(), c.mark == ConflictRowHeader::Mark::conflict);
    EXPECT_FALSE(header.conflictMark()->isHighlighted());
    EXPECT_EQ(!header.deletedMark()->isHidden(), c.mark == ConflictRowHeader::Mark::deleted);
    EXPECT_EQ(header.nameLabel()->text(), QStringLiteral("f.txt"));
  }
}

TEST(ResolvedFileBadge, NamesHowTheFileWasResolvedAndRunsItsAction) {
  using State = ResolvedFileBadge::ResolvedState;
  struct Case {
    const char* name;
    bool ours;
    bool theirs;
    bool resolved;
    bool mergeToolOpen;
    State state;
    QString label;
    QString title;
    QString symbol;
    bool elsewhere = false;
  };
  const QString revert = QStringLiteral("arrow.uturn.left.circle.fill");
  // One chosen side names the resolution; both or neither count as the merge tool's. An open merge
  // tool matters only while the file is unresolved: "theirs" has it open and still reads as
  // theirs. The flag for a resolution elsewhere wins over the reading for neither side.
  for (const Case& c : std::vector<Case>{
           {"ours", true, false, true, false, State::ours, QStringLiteral("Resolved with ours"),
            QStringLiteral("Revert"), revert},
           {"theirs", false, true, true, true, State::theirs, QStringLiteral("Resolved with theirs"),
            QStringLiteral("Revert"), revert},
           {"both", true, true, true, false, State::mergetool, QStringLiteral("Resolved with merge tool"),
            QStringLiteral("Revert\u2026"), revert},
           {"neither", false, false, true, false, State::mergetool,
            QStringLiteral("Resolved with merge tool"), QStringLiteral("Revert\u2026"), revert},
           {"in the merge tool", true, false, false, true, State::usingMergetool, QString(),
            QStringLiteral("Merge Tool"), QStringLiteral("arrow.right.circle.fill")},
           {"outside the list", false, false, true, false, State::elsewhere,
            QStringLiteral("Resolved outside Vantry"), QStringLiteral("Revert\u2026"), revert, true},
       }) {
    SCOPED_TRACE(c.name);
    ConflictedFileSelectionState row(QStringLiteral("a.txt"), DeltaType::modified, DeltaType::modified, true,
                                     c.mergeToolOpen);
    row.setOursSelected(c.ours);
    row.setTheirsSelected(c.theirs);
    // Both flags are set after the selections, so the case's values stand whatever the setters do.
    row.isResolvedElsewhere = c.elsewhere;
    row.isResolved = c.resolved;
    // Stops the test on a mismatch, since the badge below is built from the expected state, not
    // from the row.
    ASSERT_EQ(ResolvedFileBadge::stateFor(row), c.state);
    int presses = 0;
    ResolvedFileBadge badge(c.state, [&] { ++presses; });
    badge.resize(500, 40);
    badge.show();
    EXPECT_EQ(!badge.resolvedLabel()->isHidden(), c.state != State::usingMergetool);
    if (c.state != State::usingMergetool) {
      EXPECT_EQ(badge.shownLabelText(), c.label);
      // A narrow row keeps the label's end.
      badge.resize(badge.button()->sizeHint().width() + ResolvedFileBadge::kSpacing + 60, 40);
      // About 60 pixels remain for the label, so its start gives way to an ellipsis. What follows
      // that one character must be a true ending of the full text, as "with ours" is of "Resolved
      // with ours".
      EXPECT_TRUE(badge.shownLabelText().startsWith(QChar(0x2026)));
      EXPECT_TRUE(c.label.endsWith(badge.shownLabelText().mid(1)));
    }
    EXPECT_EQ(badge.button()->text(), c.title);
    EXPECT_EQ(ResolvedFileBadge::buttonSymbol(c.state), c.symbol);
    badge.button()->click();
    EXPECT_EQ(presses, 1);
  }
  // A badge made without an action must take a click without failing and keep its button.
  ResolvedFileBadge silent(State::ours);
  silent.button()->click();
  EXPECT_FALSE(silent.button()->isHidden());
}
