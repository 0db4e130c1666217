/*
 * Checks when the start of a conflict is moved back into text that was already put into the last
 * piece of each pane. A case fills a MergeBuildState with side texts, a read position and last
 * pieces, then calls moveConflictBoundary with both components and the texts that follow them. A
 * move shows in three places: the pieces lose text, the moved side's progress carries text for the
 * next region, and its component becomes a side conflict. The last two tests cover
 * MergeSideProgress alone, which counts in characters as a reader sees them, not in UTF-16 units.
 */
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/BoundaryMove.h"
#include "tests/Keel2Core/CompareTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vantry;
using platform::AttributedString;
using Component = DeconstructedConflict::Component;
using Kind = Component::Kind;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// One run of a piece: its text, its type, and whether it is a placeholder.
struct PieceRun {
  const char* text;
  SegmentType type;
  bool placeholder = false;
};

// Runs are numbered from 0 in order, which gives the numbers in the expected descriptions and
// keeps neighbouring runs of one type distinct. The attributes must cover the whole part before it
// is appended.
AttributedString pieceOf(const std::vector<PieceRun>& runs) {
  AttributedString piece;
  std::int64_t index = 0;
  for (const PieceRun& run : runs) {
    AttributedString part(s(run.text));
    part.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, run.type), {0, part.length()});
    if (run.placeholder) addEmptySegmentAttribute(part, s("test placeholder"), {0, part.length()});
    piece.append(part);
  }
  return piece;
}

// The marker keeps a side that carries nothing apart from one that carries an empty text.
QString carried(const MergeSideProgress& side) {
  return side.carriedText ? side.carriedText->text() : s("<none>");
}

const PieceRun kContextA{"a\n", SegmentType::context};
// Stands opposite a side's removal run, so that the panes have the same number of runs.
const PieceRun kEmptyRemoval{"\n", SegmentType::removal, true};

// One conflict row after the given last pieces. The side under test (the
// left one unless `rightSide`) has the input text, read position, component
// and next component given; the other side has a plain conflict.
struct MoveCase {
  const char* name;
  std::vector<PieceRun> left, middle, right;  // each pane's last piece; no piece when empty
  const char* contents;
  qsizetype read;  // characters
  Component component;
  std::optional<Component> next;  // none at the last row
  bool moves;
  const char* leftAfter;  // describeSegments of each pane's last piece
  const char* middleAfter;
  const char* rightAfter;
  const char* carried;  // of the side under test
  bool rightSide = false;
};

}  // namespace

// The conflict text is looked for in the last run of the side under test. What precedes the match
// stays in the piece, and what follows it is carried. With the run p, X, q and the conflict X, p
// stays and q is carried, followed by the next text b. If X also stands at the read position, it
// is carried between them, giving q, X, b.
TEST(BoundaryMove, MovesOrLeavesTheConflict) {
  const Component nextB = Component::nonConflict(TextSlice(s("b\n")));
  const Component x = Component::sideConflict(TextSlice(s("X\n")), false);
  const PieceRun removalX{"X\n", SegmentType::removal};
  const PieceRun removalPXQ{"p\nX\nq\n", SegmentType::removal};
  // In the first row the match starts in the run X and goes on into the next text, so X, Y is the
  // conflict and only b is carried. The match must begin in the run, though: a conflict b found
  // only in the next text moves nothing. The left run has to be a removal, while the right side is
  // tried when the left run is a placeholder, and there an insertion moves too.
  const std::vector<MoveCase> cases = {
      MoveCase("run is the start of the conflict text, the rest begins the next region",
               {kContextA, removalX}, {kContextA, kEmptyRemoval}, {kContextA, kEmptyRemoval}, "a\nX\nY\nb\n",
               4, Component::outOfPlaceConflict(TextSlice(s("X\nY\n"))),
               Component::nonConflict(TextSlice(s("Y\nb\n"))), true, "0 context a\\n\n", "0 context a\\n\n",
               "0 context a\\n\n", "b\n"),
      MoveCase("run ends with the conflict text and a line, the conflict text follows at the read position",
               {removalPXQ}, {kEmptyRemoval}, {kEmptyRemoval}, "p\nX\nq\nX\nb\n", 6, x, nextB, true,
               "0 removal p\\n\n", "0 removal [empty] \\n\n", "0 removal [empty] \\n\n", "q\nX\nb\n"),
      MoveCase("run ends with the conflict text and a line, other text at the read position", {removalPXQ},
               {kEmptyRemoval}, {kEmptyRemoval}, "p\nX\nq\nb\n", 6, x, nextB, true, "0 removal p\\n\n",
               "0 removal [empty] \\n\n", "0 removal [empty] \\n\n", "q\nb\n"),
      MoveCase("an empty conflict text pulls the whole run", {kContextA, {"z\n", SegmentType::removal}},
               {kContextA, kEmptyRemoval}, {kContextA, kEmptyRemoval}, "a\nz\nb\n", 4,
               Component::sideConflict(TextSlice(), true), nextB, true, "0 context a\\n\n",
               "0 context a\\n\n", "0 context a\\n\n", "z\nb\n"),
      MoveCase("the last row has no next text", {{"X\nq\n", SegmentType::removal}}, {kEmptyRemoval},
               {kEmptyRemoval}, "X\nq\n", 4, x, std::nullopt, true, "", "", "", "q\n"),
      MoveCase("a read position past the end of the side text", {removalPXQ}, {kEmptyRemoval},
               {kEmptyRemoval}, "p\n", 50, x, nextB, true, "0 removal p\\n\n", "0 removal [empty] \\n\n",
               "0 removal [empty] \\n\n", "q\nb\n"),
      MoveCase("a left run of another type never moves", {{"X\n", SegmentType::insertion}}, {kEmptyRemoval},
               {kEmptyRemoval}, "X\nX\n", 2, x, nextB, false, "0 insertion X\\n\n", "0 removal [empty] \\n\n",
               "0 removal [empty] \\n\n", "<none>"),
      MoveCase("a match that begins in the next text never moves", {kContextA, {"p\n", SegmentType::removal}},
               {kContextA, kEmptyRemoval}, {kContextA, kEmptyRemoval}, "a\np\nb\n", 4,
               Component::sideConflict(TextSlice(s("b\n")), false), nextB, false,
               "0 context a\\n\n1 removal p\\n\n", "0 context a\\n\n1 removal [empty] \\n\n",
               "0 context a\\n\n1 removal [empty] \\n\n", "<none>"),
      MoveCase("the conflict text is not found", {{"p\n", SegmentType::removal}}, {kEmptyRemoval},
               {kEmptyRemoval}, "p\n", 2, x, nextB, false, "0 removal p\\n\n", "0 removal [empty] \\n\n",
               "0 removal [empty] \\n\n", "<none>"),
      MoveCase("a middle conflict on the left moves nothing", {removalX}, {kEmptyRemoval}, {kEmptyRemoval},
               "X\n", 2, Component::middleConflict(TextSlice(s("X\n")), TextSlice()), nextB, false,
               "0 removal X\\n\n", "0 removal [empty] \\n\n", "0 removal [empty] \\n\n", "<none>"),
      MoveCase("no left piece", {}, {}, {}, "", 0, x, nextB, false, "", "", "", "<none>"),
      MoveCase("a left placeholder moves the right side whatever its run's type", {kEmptyRemoval},
               {kEmptyRemoval}, {{"w\nR\n", SegmentType::insertion}}, "w\nR\nR\nc\n", 4,
               Component::sideConflict(TextSlice(s("R\n")), false),
               Component::nonConflict(TextSlice(s("c\n"))), true, "0 removal [empty] \\n\n",
               "0 removal [empty] \\n\n", "0 insertion w\\n\n", "R\nc\n", true),
      MoveCase("a left placeholder without a right piece moves nothing", {kEmptyRemoval}, {kEmptyRemoval}, {},
               "", 0, x, nextB, false, "0 removal [empty] \\n\n", "0 removal [empty] \\n\n", "", "<none>",
               true),
      MoveCase("a left placeholder with a middle conflict on the right moves nothing", {kEmptyRemoval},
               {kEmptyRemoval}, {{"R\n", SegmentType::removal}}, "R\n", 0, Component::middleConflict({}, {}),
               nextB, false, "0 removal [empty] \\n\n", "0 removal [empty] \\n\n", "0 removal R\\n\n",
               "<none>", true),
  };
  // The text O occurs in no piece, so the side that is not under test gives no match of its own.
  const Component other = Component::sideConflict(TextSlice(s("O\n")), false);
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergeBuildState state(c.rightSide ? QString() : s(c.contents), c.rightSide ? s(c.contents) : QString());
    (c.rightSide ? state.progress[Side::right] : state.progress[Side::left]).advance(c.read);
    // An empty list leaves the pane without pieces, which is a different state from holding one
    // empty piece.
    if (!c.left.empty()) state.pieces[MergePane::left].push_back(pieceOf(c.left));
    if (!c.middle.empty()) state.pieces[MergePane::middle].push_back(pieceOf(c.middle));
    if (!c.right.empty()) state.pieces[MergePane::right].push_back(pieceOf(c.right));
    // moveConflictBoundary changes the components it is given, so it gets copies and c.component
    // stays as the reference for the checks below.
    Component tested = c.component;
    Component untested = other;
    const Component* next = c.next ? &*c.next : nullptr;
    // The arguments go left before right, first the components and then their next texts. A null
    // next stands for the last row.
    const bool moved = c.rightSide ? moveConflictBoundary(state, untested, tested, &nextB, next)
                                   : moveConflictBoundary(state, tested, untested, next, &nextB);
    EXPECT_EQ(moved, c.moves);
    // A pane without pieces and one whose last piece has become empty both read as an empty
    // string, so the table does not tell them apart.
    const auto lastPiece = [](const std::vector<AttributedString>& pieces) {
      return pieces.empty() ? QString() : test::describeSegments(pieces.back());
    };
    EXPECT_EQ(lastPiece(state.pieces[MergePane::left]), s(c.leftAfter));
    EXPECT_EQ(lastPiece(state.pieces[MergePane::middle]), s(c.middleAfter));
    EXPECT_EQ(lastPiece(state.pieces[MergePane::right]), s(c.rightAfter));
    EXPECT_EQ(carried(c.rightSide ? state.progress[Side::right] : state.progress[Side::left]), s(c.carried));
    // Only the moved side may carry text; anything here would be put into the wrong pane's next
    // region.
    EXPECT_EQ(carried(c.rightSide ? state.progress[Side::left] : state.progress[Side::right]), s("<none>"));
    // A moved component becomes a side conflict of its own text.
    EXPECT_EQ(tested.kind(), moved ? Kind::sideConflict : c.component.kind());
    EXPECT_EQ(tested.text().text(), c.component.text().text());
    if (moved) {
      // An empty conflict text that pulled in a whole run must still be known as an empty side
      // conflict afterwards.
      EXPECT_EQ(tested.isEmptySideConflict(), tested.text().isEmpty());
    }
    EXPECT_EQ(untested.kind(), Kind::sideConflict);
  }
}

TEST(BoundaryMove, KeepsTextOfAnotherPaneInTheCutRow) {
  // Both sides have text where the middle has none: only the moved side's
  // run leaves, as a placeholder line, so the right text stays and the
  // panes keep one row each.
  MergeBuildState state(s("a\nX\nb\n"), s("a\nY\nb\n"));
  // Four characters are a, X and their line feeds, so the read position is just before b.
  state.progress[Side::left].advance(4);
  state.pieces[MergePane::left].push_back(pieceOf({kContextA, {"X\n", SegmentType::removal}}));
  state.pieces[MergePane::middle].push_back(pieceOf({kContextA, kEmptyRemoval}));
  state.pieces[MergePane::right].push_back(pieceOf({kContextA, {"Y\n", SegmentType::removal}}));
  Component left = Component::sideConflict(TextSlice(s("X\n")), false);
  Component right = Component::sideConflict(TextSlice(s("R\n")), false);
  const Component next = Component::nonConflict(TextSlice(s("b\n")));
  // In the table a row whose run leaves entirely goes from all three panes, because the others
  // hold only placeholders there. Here the right pane has Y in that row, so removing it would lose
  // text.
  ASSERT_TRUE(moveConflictBoundary(state, left, right, &next, &next));
  const AttributedString& leftPiece = state.pieces[MergePane::left].back();
  EXPECT_EQ(test::describeSegments(leftPiece), s("0 context a\\n\n1 removal [empty] \\n\n"));
  // Offset 2 is the line feed that took the place of X, after a and its own line feed.
  EXPECT_EQ(*leftPiece.attribute(emptySegmentKey(), 2).as<QString>(), s("empty boundary move segment"));
  EXPECT_EQ(test::describeSegments(state.pieces[MergePane::right].back()),
            s("0 context a\\n\n1 removal Y\\n\n"));
  EXPECT_EQ(segmentsAndRanges(state.pieces[MergePane::middle].back())->size(), 2u);
  // The conflict X took the whole run, so nothing of it is left over and only the next text is
  // carried.
  EXPECT_EQ(carried(state.progress[Side::left]), s("b\n"));
}

TEST(BoundaryMove, SideProgressCountsCharacters) {
  // "e" and a combining acute are one character, canonically equal to the
  // precomposed letter.
  MergeSideProgress side(s("xe\u0301y\n"));
  // The text has five UTF-16 units but four characters, so one step passes x and stops before the
  // accented letter.
  side.advance(1);
  EXPECT_TRUE(side.remainingStartsWith(s("\u00e9")));
  EXPECT_TRUE(side.remainingStartsWith(s("e\u0301y")));
  // A bare e would split the accented character, so it is no match although its code unit comes
  // next.
  EXPECT_FALSE(side.remainingStartsWith(s("e")));
  EXPECT_TRUE(side.remainingStartsWith(QString()));
  side.advance(2);
  EXPECT_EQ(side.readPosition(), 3);
  // Moving on by 10 from 3 stops at the end, 4. From there only the empty text still matches.
  side.advance(10);
  EXPECT_EQ(side.readPosition(), 4);
  EXPECT_FALSE(side.remainingStartsWith(s("y")));
  EXPECT_TRUE(side.remainingStartsWith(QString()));
}

// A stretch of the side's own text may be counted from its length; every
// other text, and every stretch that is not plainly inside it, is counted
// by its characters.
TEST(BoundaryMove, SideProgressCountsAStretchAsItsCharacters) {
  // The stretch from 2 to 7 is five units but four characters, because CR LF counts as one. Taking
  // its length would give the wrong number.
  const QString plain = s("ab\ncd\r\n");
  const QString joined = s("e\u0301\r\n\U0001F600\n");
  const QString lone = s("a\rb\n");
  // Slices are given by start and end offset. The lone CR in lone is a character by itself, so
  // there length and count agree. The other text in the last row has four units, as many as lone,
  // but only two characters, so a matching length must not be mistaken for the side's own text.
  const struct {
    const char* name;
    QString contents;
    TextSlice text;
  } cases[] = {
      {"own stretch", lone, TextSlice(lone, 1, 3)},
      {"own whole text", lone, TextSlice(lone)},
      {"empty stretch", lone, TextSlice(lone, 2, 2)},
      {"stretch past the end", lone, TextSlice(lone, 2, 9)},
      {"reversed stretch", lone, TextSlice(lone, 3, 1)},
      {"stretch before the start", lone, TextSlice(lone, -1, 2)},
      {"CR LF text", plain, TextSlice(plain, 2, 7)},
      {"combining and non-BMP text", joined, TextSlice(joined, 0, 6)},
      {"another text", lone, TextSlice(s("e\u0301\r\n"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain count over the slice's view is the reference, so odd stretches, such as reversed
    // ones or those past the end, need no expected number of their own.
    EXPECT_EQ(MergeSideProgress(c.contents).charactersIn(c.text), graphemeCount(c.text.view()));
  }
}
