/*
 * Checks how rows of conflict components become three aligned panes of numbered segments. The
 * table cases hand the builder ready-made left, middle and right lists together with a fake region
 * merge, so the row handling is tested apart from any real diff. The builder passes regions
 * without a conflict to that callback and writes conflict rows itself. The resulting panes are
 * flattened to strings by describe(), which lets one comparison cover numbering, types, texts and
 * placeholders. The last test takes the full way instead, from three texts through
 * buildMergeToolData to the panes.
 */
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeResultBuilder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace vantry;
using platform::AttributedString;
using Component = DeconstructedConflict::Component;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Short names keep the component lists in the table readable. The first three take one text; the
// middle conflict takes the left and the right text of its block, both empty by default.
Component N(const char* text) { return Component::nonConflict(TextSlice(s(text))); }
Component S(const char* text) { return Component::sideConflict(TextSlice(s(text)), false); }
Component O(const char* text) { return Component::outOfPlaceConflict(TextSlice(s(text))); }
Component M(const char* left = "", const char* right = "") {
  return Component::middleConflict(TextSlice(s(left)), TextSlice(s(right)));
}

// Every run as "index type text", line feeds written "|", a placeholder as
// its reason in brackets.
QString describe(const AttributedString& text) {
  // A pane without segments gives an empty string, which is how the table writes an empty pane.
  // The runs "a\n" and "b\n" of a changed region come out as "0 context a|, 1 modification b|".
  QStringList runs;
  for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    // A placeholder run does have characters of its own, so its text alone would look like real
    // content. The attribute at the start of the run tells the two apart, and its reason is shown
    // in place of the text.
    const std::shared_ptr<const QString> reason =
        text.attribute(emptySegmentKey(), range.location).as<QString>();
    QString shown = reason ? u'[' + *reason + u']' : text.substring(range).value_or(QString());
    shown.replace(u'\n', u'|');
    runs << QString::number(segment->index()) + u' ' + segmentTypeName(segment->type()) + u' ' + shown;
  }
  return runs.join(QStringLiteral(", "));
}

// Splits a text into lines that keep their line feeds, so joining them gives back the same text:
// "a\nb" becomes "a\n" and "b". An empty text gives no lines.
QStringList linesOf(const TextSlice& slice) {
  const QString text = slice.text();
  QStringList lines;
  for (qsizetype start = 0; start < text.size();) {
    const qsizetype feed = text.indexOf(u'\n', start);
    const qsizetype end = feed < 0 ? text.size() : feed + 1;
    lines << text.mid(start, end - start);
    start = end;
  }
  return lines;
}

// Builds one pane from up to two runs. The caller passes the same hasRest for all three panes of a
// region, which keeps their run counts equal even when one text has nothing left. The numbers -1
// and -2 are absent from the expected results, because the builder has to renumber the runs to fit
// the whole pane.
std::shared_ptr<AttributedString> fakePane(const QString& context, const QString& rest, SegmentType type,
                                           bool hasRest) {
  auto pane = std::make_shared<AttributedString>();
  if (!context.isEmpty()) {
    AttributedString run(context);
    run.addAttribute(keel2SegmentKey(), Keel2Segment::make(-1, SegmentType::context), {0, run.length()});
    pane->append(run);
  }
  if (hasRest) {
    // A run needs at least one character to carry its attributes, so an empty rest becomes a line
    // feed that is then marked as a placeholder.
    AttributedString run(rest.isEmpty() ? s("\n") : rest);
    run.addAttribute(keel2SegmentKey(), Keel2Segment::make(-2, type), {0, run.length()});
    if (rest.isEmpty()) addEmptySegmentAttribute(run, s("fake empty"), {0, run.length()});
    pane->append(run);
  }
  return pane;
}

// A stand-in for the region merge: the lines all three texts start with are
// one context run; what is left of each is one run (a placeholder where a
// text has nothing left), of type removal when the middle has nothing left,
// else modification. A region whose middle is `refusedMiddle` gives nothing.
BuilderRegionMerge fakeRegionMerge(const QString& refusedMiddle = QString()) {
  return [refusedMiddle](const TextSlice& left, const TextSlice& middle,
                         const TextSlice& right) -> std::optional<AttributedStringTriple> {
    // An empty refusedMiddle means that no region is refused, which is the default; without the
    // first test, regions with an empty middle would be turned down.
    if (!refusedMiddle.isEmpty() && middle.text() == refusedMiddle) return std::nullopt;
    const QStringList lines[3] = {linesOf(left), linesOf(middle), linesOf(right)};
    qsizetype shared = 0;
    // The bounds are tested before the lines are read, so the loop ends at the shortest text.
    // Shared lines count from the top alone: for "a|b|", "a|c|" and "a|d|" shared is 1, and b, c
    // and d become the rests.
    while (shared < lines[0].size() && shared < lines[1].size() && shared < lines[2].size() &&
           lines[0][shared] == lines[1][shared] && lines[1][shared] == lines[2][shared]) {
      ++shared;
    }
    QString rests[3];
    for (int pane = 0; pane < 3; ++pane) rests[pane] = lines[pane].mid(shared).join(QString());
    const bool hasRest = !rests[0].isEmpty() || !rests[1].isEmpty() || !rests[2].isEmpty();
    // The middle's rest decides the type for all three panes, so the runs of one region agree in
    // type as well as in number.
    const SegmentType type = rests[1].isEmpty() ? SegmentType::removal : SegmentType::modification;
    const QString context = lines[0].mid(0, shared).join(QString());
    return AttributedStringTriple{fakePane(context, rests[0], type, hasRest),
                                  fakePane(context, rests[1], type, hasRest),
                                  fakePane(context, rests[2], type, hasRest)};
  };
}

BuilderRegionMerge noRegionMerge() {
  return [](const TextSlice&, const TextSlice&, const TextSlice&) -> std::optional<AttributedStringTriple> {
    return std::nullopt;
  };
}

// Gives the left pane one run more than the others.
BuilderRegionMerge misalignedRegionMerge() {
  // For three texts "a\n" the left gets a context run and an insertion run, while the others get
  // just the context run. The builder must notice two runs against one and fall back to unmatched
  // text, as for a region that can't be merged.
  return [](const TextSlice& left, const TextSlice& middle,
            const TextSlice& right) -> std::optional<AttributedStringTriple> {
    const auto extra = fakePane(left.text(), left.text(), SegmentType::insertion, true);
    return AttributedStringTriple{extra, fakePane(middle.text(), QString(), SegmentType::context, false),
                                  fakePane(right.text(), QString(), SegmentType::context, false)};
  };
}

// Sets the side texts and leaves the middle one alone, since in these tests the middle pane is
// made from the rows.
MergeToolData inputOf(const char* leftContents = "", const char* rightContents = "") {
  MergeToolData data;
  data.leftContents = s(leftContents);
  data.rightContents = s(rightContents);
  return data;
}

}  // namespace

TEST(MergeResultBuilder, NoRowsGiveEmptyPanesAndCopiedFlags) {
  MergeToolData data = inputOf();
  data.hasPrexistingConflictMarkers = true;
  data.outputEncoding = Encoding::detected(s("ISO-8859-1"));
  const MergeToolAttributedStrings result =
      buildMergeToolAttributedStrings(data, DeconstructedConflict{}, fakeRegionMerge());
  EXPECT_TRUE(result.leftAttributedString()->isEmpty());
  EXPECT_TRUE(result.middleAttributedString()->isEmpty());
  EXPECT_TRUE(result.rightAttributedString()->isEmpty());
  EXPECT_EQ(result.conflictCount(), 0);
  // Empty panes do not clear this flag, so it can't be used to ask whether the middle has any
  // text.
  EXPECT_TRUE(result.hasMiddleContent());
  EXPECT_TRUE(result.hasPreexistingConflictMarkers());
  EXPECT_EQ(result.outputEncoding(), Encoding::detected(s("ISO-8859-1")));
  EXPECT_FALSE(result.hasOutOfPlaceConflict);
}

TEST(MergeResultBuilder, RowsBecomeAlignedPanes) {
  struct Case {
    const char* name;
    MergeToolData input;
    // The left, middle and right lists, matched by position; they may differ in length. In these
    // cases a left N makes the row a region even if the middle or right holds a conflict
    // component, and a left S or O makes it a conflict even if the others hold N. Where the left
    // list has ended, the middle's conflict still makes a conflict row, with a placeholder on the
    // left.
    DeconstructedConflict rows;
    // When this gives nothing, the region's texts are shown as unmatched runs, with a placeholder
    // for an empty one. If all three are empty the row is skipped and uses up no number: in the
    // case with three conflicts, the empty fourth row leaves number 3 to the last conflict.
    BuilderRegionMerge regionMerge;
    const char* left;
    const char* middle;
    const char* right;
    // Counts the conflict rows, independent of whether the regions between them could be merged.
    std::int64_t conflicts;
    // True in the cases whose side lists contain an O component, and false in the others.
    bool outOfPlace;
  };
  // The later cases show text that moves. With left contents a, X, q, X and the conflict X, the
  // conflict is shown at the first X, right after a; q and X are carried on and, with no row left,
  // trail as an insertion opposite placeholders. If a region follows, the carried text takes the
  // place of its own: X and b are shown where the row said b. A refused region uses the carried
  // text up too, so the region after the next conflict is just z.
  const std::vector<Case> cases = {
      {"regions and a conflict, numbered from 0",
       inputOf("a\nb\nL\nz\n", "a\nd\nR\nz\n"),
       {{N("a\nb\n"), S("L\n"), N("z\n")},
        {N("a\nc\n"), M("L\n", "R\n"), N("z\n")},
        {N("a\nd\n"), S("R\n"), N("z\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 modification b|, 2 conflict L|, 3 context z|",
       "0 context a|, 1 modification c|, 2 conflict [empty middle conflict segment], 3 context z|",
       "0 context a|, 1 modification d|, 2 conflict R|, 3 context z|",
       1,
       false},
      {"an unmergeable region shows each text unmatched",
       inputOf("a\n", "c\n"),
       {{N("a\n")}, {N("")}, {N("c\n")}},
       noRegionMerge(),
       "0 unmatched a|",
       "0 unmatched [empty unmerged region segment]",
       "0 unmatched c|",
       0,
       false},
      {"an unmergeable region of three empty texts adds nothing",
       inputOf(),
       {{N("")}, {N("")}, {N("")}},
       noRegionMerge(),
       "",
       "",
       "",
       0,
       false},
      {"a triple whose panes do not line up counts as unmergeable",
       inputOf("a\n", "a\n"),
       {{N("a\n")}, {N("a\n")}, {N("a\n")}},
       misalignedRegionMerge(),
       "0 unmatched a|",
       "0 unmatched a|",
       "0 unmatched a|",
       0,
       false},
      {"a region whose middle is a middle conflict keeps the side texts",
       inputOf("a\n", "c\n"),
       {{N("a\n")}, {M("x\n", "y\n")}, {N("c\n")}},
       fakeRegionMerge(),
       "0 unmatched a|",
       "0 unmatched [empty unmerged region segment]",
       "0 unmatched c|",
       0,
       false},
      {"a region whose middle is a middle conflict and that holds no text adds nothing",
       inputOf(),
       {{N("")}, {M("x\n", "y\n")}, {N("")}},
       fakeRegionMerge(),
       "",
       "",
       "",
       0,
       false},
      {"a region whose right is a middle conflict keeps left and middle",
       inputOf("a\n"),
       {{N("a\n")}, {N("m\n")}, {M()}},
       fakeRegionMerge(),
       "0 unmatched a|",
       "0 unmatched m|",
       "0 unmatched [empty unmerged region segment]",
       0,
       false},
      {"a region with an out-of-place right is merged as a region",
       inputOf("a\n", "a\n"),
       {{N("a\n")}, {N("a\n")}, {O("a\n")}},
       fakeRegionMerge(),
       "0 context a|",
       "0 context a|",
       "0 context a|",
       0,
       true},
      {"every conflict row counts, whatever the regions give",
       inputOf("x\na\ny\n", "p\nb\nq\nr\n"),
       {{S("x\n"), N("a\n"), S("y\n"), N(""), O("z\n")},
        {M("x\n", "p\n"), N(""), M("y\n", "q\n"), N(""), M("z\n", "r\n")},
        {S("p\n"), N("b\n"), S("q\n"), N(""), S("r\n")}},
       noRegionMerge(),
       "0 conflict x|, 1 unmatched a|, 2 conflict y|, 3 conflict z|",
       "0 conflict [empty middle conflict segment], 1 unmatched [empty unmerged region segment], "
       "2 conflict [empty middle conflict segment], 3 conflict [empty middle conflict segment]",
       "0 conflict p|, 1 unmatched b|, 2 conflict q|, 3 conflict r|",
       3,
       true},
      {"side lists shorter than the middle list",
       inputOf("a\n", "a\nR\n"),
       {{N("a\n")}, {N("a\n"), M("x\n", "R\n"), N("b\n")}, {N("a\n"), S("R\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 conflict [empty side conflict segment], 2 modification [fake empty]",
       "0 context a|, 1 conflict [empty middle conflict segment], 2 modification b|",
       "0 context a|, 1 conflict R|, 2 modification [fake empty]",
       1,
       false},
      {"a side list longer than the middle list",
       inputOf("a\nx\n", "a\n"),
       {{N("a\n"), S("x\n")}, {N("a\n")}, {N("a\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 conflict x|",
       "0 context a|, 1 conflict [empty middle conflict segment]",
       "0 context a|, 1 conflict [empty side conflict segment]",
       1,
       false},
      {"a conflict row with non-conflict middle and right shows their texts",
       inputOf("x\n", "r\n"),
       {{S("x\n")}, {N("m\n")}, {N("r\n")}},
       fakeRegionMerge(),
       "0 conflict x|",
       "0 conflict m|",
       "0 conflict r|",
       1,
       false},
      {"the conflict's text moves up and what follows replaces the next region's text",
       inputOf("a\nX\nY\nb\n", "a\nR\nb\n"),
       {{N("a\nX\n"), O("X\nY\n"), N("Y\nb\n")},
        {N("a\n"), M("X\nY\n", "R\n"), N("b\n")},
        {N("a\n"), S("R\n"), N("b\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 conflict X|Y|, 2 context b|",
       "0 context a|, 1 conflict [empty middle conflict segment], 2 context b|",
       "0 context a|, 1 conflict R|, 2 context b|",
       1,
       true},
      {"a left text carried past the last row trails",
       inputOf("a\nX\nq\nX\n", "a\nR\n"),
       {{N("a\nX\nq\n"), S("X\n")}, {N("a\n"), M("X\n", "R\n")}, {N("a\n"), S("R\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 conflict X|, 2 insertion q|X|",
       "0 context a|, 1 conflict [empty middle conflict segment], 2 removal [empty trailing post-conflict]",
       "0 context a|, 1 conflict R|, 2 removal [empty trailing post-conflict]",
       1,
       false},
      {"a right text carried past the last row trails",
       inputOf("a\nL\n", "a\nR\nw\nR\n"),
       {{N("a\n"), S("L\n")}, {N("a\n"), M("L\n", "R\n")}, {N("a\nR\nw\n"), S("R\n")}},
       fakeRegionMerge(),
       "0 context a|, 1 conflict L|, 2 removal [empty trailing post-conflict]",
       "0 context a|, 1 conflict [empty middle conflict segment], 2 removal [empty trailing post-conflict]",
       "0 context a|, 1 conflict R|, 2 insertion w|R|",
       1,
       false},
      {"an unmergeable region shows and clears the carried text",
       inputOf("a\nX\nX\nb\nL2\nz\n", "a\nR\nc\n"),
       {{N("a\nX\n"), S("X\n"), N("b\n"), S("L2\n"), N("z\n")},
        {N("a\n"), M("X\n", "R\n"), N("!\n"), M("L2\n", "R2\n"), N("z\n")},
        {N("a\n"), S("R\n"), N("c\n"), S("R2\n"), N("z\n")}},
       fakeRegionMerge(s("!\n")),
       "0 context a|, 1 conflict X|, 2 unmatched X|b|, 3 conflict L2|, 4 context z|",
       "0 context a|, 1 conflict [empty middle conflict segment], 2 unmatched !|, "
       "3 conflict [empty middle conflict segment], 4 context z|",
       "0 context a|, 1 conflict R|, 2 unmatched c|, 3 conflict R2|, 4 context z|",
       2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing rows and a region merge bypasses the splitting of the input into rows, so a failure
    // here points to the builder.
    const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(c.input, c.rows, c.regionMerge);
    EXPECT_EQ(describe(*result.leftAttributedString()), s(c.left));
    EXPECT_EQ(describe(*result.middleAttributedString()), s(c.middle));
    EXPECT_EQ(describe(*result.rightAttributedString()), s(c.right));
    EXPECT_EQ(result.conflictCount(), c.conflicts);
    EXPECT_EQ(result.hasOutOfPlaceConflict, c.outOfPlace);
    EXPECT_TRUE(result.hasMiddleContent());
  }
}

TEST(MergeResultBuilder, MergeInputKeepsEveryPanesText) {
  const QString left = s("a\nL\nb\n");
  const QString right = s("a\nR\nb\n");
  const std::optional<MergeToolData> data =
      buildMergeToolData(left, s("a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n"), right,
                         ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
  ASSERT_TRUE(data);
  const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);
  EXPECT_EQ(result.conflictCount(), 1);
  EXPECT_FALSE(result.hasOutOfPlaceConflict);
  const auto runs = [](const SharedAttributedString& text) { return segmentsAndRanges(*text)->size(); };
  // Equal run counts are what lets a row be found under the same number in all three panes.
  EXPECT_EQ(runs(result.leftAttributedString()), runs(result.middleAttributedString()));
  EXPECT_EQ(runs(result.rightAttributedString()), runs(result.middleAttributedString()));
  const auto realText = [](const SharedAttributedString& text) {
    // Placeholder runs are left out of the joined text. The sides therefore give back their full
    // input, while the middle loses the whole conflict block and keeps "a\nb\n".
    QString joined;
    for (const QString& run : nonEmptySegmentTexts(*text)) joined += run;
    return joined;
  };
  EXPECT_EQ(realText(result.leftAttributedString()), left);
  EXPECT_EQ(realText(result.middleAttributedString()), s("a\nb\n"));
  EXPECT_EQ(realText(result.rightAttributedString()), right);
  // The conflict run starts right behind the first line: the line feed of "a\n" is at 1, so the
  // run begins at 2. Its placeholder is part of string(), which makes this a valid position in the
  // middle pane.
  const qsizetype conflictAt = result.middleAttributedString()->string().indexOf(u'\n') + 1;
  EXPECT_TRUE(isUntouchedConflictSegmentAt(*result.middleAttributedString(), conflictAt));
}
