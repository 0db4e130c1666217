/*
 * Checks how three texts are laid out as rows of context and differing stretches, one string per
 * pane. test::mergeInput turns a left, middle and right text into MergeToolData,
 * buildAlignedStrings makes a triple of strings from it, and describeSegments turns a pane into
 * text to compare with a literal. The region merge is an argument, so small callbacks can take its
 * place: one yields nothing, one records its calls, one returns a run that includes a placeholder.
 * The last test goes through preferAlignedBuild, which chooses between a given triple and a newly
 * built one.
 */
#include "CompareTestSupport.h"
#include "MergeTestSupport.h"

#include "Keel2Core/merge/AlignedBuild.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::Attributes;
using platform::AttributeValue;
using test::describeSegments;

QString u(const char* text) { return QString::fromUtf8(text); }

// Has the signature of an AlignedRegionMerge but gives no triple, so the build fills the stretches
// between context rows with unmatched rows of its own. Tests that pass it can expect exact rows
// without depending on the real region merge.
std::optional<AttributedStringTriple> yieldsNothing(const TextSlice&, const TextSlice&, const TextSlice&,
                                                    const ConflictMarkers&, bool) {
  return std::nullopt;
}

// An unmarked position gives a null QString, which differs from a real reason and so fails the
// expectation instead of dereferencing an empty optional.
QString emptyReason(const AttributedString& text, qsizetype position) {
  const auto reason = text.attribute(emptySegmentKey(), position).as<QString>();
  return reason ? *reason : QString();
}

// The text of a pane without its placeholder runs.
QString realText(const AttributedString& text) {
  // A placeholder holds a line feed that the pane's text does not have, so only the other runs
  // joined together can be compared with the input.
  QString result;
  for (const QString& run : nonEmptySegmentTexts(text)) result += run;
  return result;
}

// The build needs a middle line that both deltas keep. In the fourth row the middle shares a and b
// with the left but nothing with the right, so no line is common to all three.
TEST(AlignedBuild, NothingWithoutCommonText) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    bool dropLeftDelta;
    bool dropRightDelta;
  };
  const std::vector<Case> cases{
      {"no left delta", "a\nb\n", "a\nB\n", "a\nb\n", true, false},
      {"no right delta", "a\nb\n", "a\nB\n", "a\nb\n", false, true},
      {"no line in common", "x\n", "y\n", "z\n", false, false},
      {"the deltas keep different lines", "a\nb\nc\nd\n", "a\nb\nC\nD\n", "A\nB\nc\nd\n", false, false},
      {"an empty middle", "a\n", "", "a\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<MergeToolData> data = test::mergeInput(u(c.left), u(c.middle), u(c.right));
    ASSERT_TRUE(data);
    // The first two rows do share the line a. Taking one delta away after the input is made leaves
    // that as the only cause of the empty result.
    if (c.dropLeftDelta) data->middleFromLeft.reset();
    if (c.dropRightDelta) data->middleFromRight.reset();
    EXPECT_FALSE(buildAlignedStrings(*data));
  }
}

TEST(AlignedBuild, RowsOfContextAndUnmergedStretches) {
  using Case = test::ThreeTextsExpectedCase;
  // In the expected strings a doubled backslash shows a line feed inside a run, and the plain one
  // ends that run's description. Context rows count down from -1 and unmatched rows do not use up
  // their numbers: a, L, z gives context -1, unmatched -1, context -2. Adjacent common lines share
  // one run.
  const std::vector<Case> cases{
      {"one stretch differs", "a\nL\nz\n", "a\nM\nz\n", "a\nR\nz\n",
       "-1 context a\\n\n-1 unmatched L\\n\n-2 context z\\n\n",
       "-1 context a\\n\n-1 unmatched M\\n\n-2 context z\\n\n",
       "-1 context a\\n\n-1 unmatched R\\n\n-2 context z\\n\n"},
      {"leading text on one side only", "L\na\nb\n", "a\nb\n", "a\nb\n",
       "-1 unmatched L\\n\n-1 context a\\nb\\n\n", "-1 unmatched [empty] \\n\n-1 context a\\nb\\n\n",
       "-1 unmatched [empty] \\n\n-1 context a\\nb\\n\n"},
      {"a line only the sides have", "a\nb\nc\n", "a\nc\n", "a\nb\nc\n",
       "-1 context a\\n\n-1 unmatched b\\n\n-2 context c\\n\n",
       "-1 context a\\n\n-1 unmatched [empty] \\n\n-2 context c\\n\n",
       "-1 context a\\n\n-1 unmatched b\\n\n-2 context c\\n\n"},
      {"trailing text on one side only", "a\nb\n", "a\nb\n", "a\nb\nT\n",
       "-1 context a\\nb\\n\n-1 unmatched [empty] \\n\n", "-1 context a\\nb\\n\n-1 unmatched [empty] \\n\n",
       "-1 context a\\nb\\n\n-1 unmatched T\\n\n"},
      {"equal texts are one context row", "a\nb\n", "a\nb\n", "a\nb\n", "-1 context a\\nb\\n\n",
       "-1 context a\\nb\\n\n", "-1 context a\\nb\\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MergeToolData> data = test::mergeInput(u(c.left), u(c.middle), u(c.right));
    ASSERT_TRUE(data);
    const std::optional<AttributedStringTriple> result = buildAlignedStrings(*data, yieldsNothing);
    ASSERT_TRUE(result);
    EXPECT_EQ(describeSegments(*result->left), u(c.expectedLeft));
    EXPECT_EQ(describeSegments(*result->middle), u(c.expectedMiddle));
    EXPECT_EQ(describeSegments(*result->right), u(c.expectedRight));
  }
}

// L stands before the first common line, so the leading stretch is empty in the middle and on the
// right. Position 0 there is the placeholder's line feed, while on the left it is the real L and
// must stay unmarked.
TEST(AlignedBuild, EmptyComponentsBecomeMarkedPlaceholders) {
  const std::optional<MergeToolData> data = test::mergeInput(u("L\na\n"), u("a\n"), u("a\n"));
  ASSERT_TRUE(data);
  const std::optional<AttributedStringTriple> result = buildAlignedStrings(*data, yieldsNothing);
  ASSERT_TRUE(result);
  EXPECT_EQ(emptyReason(*result->middle, 0), u("empty component"));
  EXPECT_EQ(emptyReason(*result->right, 0), u("empty component"));
  EXPECT_FALSE(isEmptySegmentAt(*result->left, 0));
}

TEST(AlignedBuild, AsksTheRegionMergeAboutEveryStretchAndKeepsItsTexts) {
  struct Call {
    QString left;
    QString middle;
    QString right;
    qsizetype markerLength;
    bool alignmentOption;
  };
  std::vector<Call> calls;
  const auto segment = Keel2Segment::make(5, SegmentType::modification);
  const AlignedRegionMerge recording = [&](const TextSlice& left, const TextSlice& middle,
                                           const TextSlice& right, const ConflictMarkers& markers,
                                           bool alignmentOption) -> std::optional<AttributedStringTriple> {
    calls.push_back({left.text(), middle.text(), right.text(), qsizetype(markers.length), alignmentOption});
    const auto piece = [&](const TextSlice& slice) {
      Attributes attributes{{keel2SegmentKey(), segment}};
      if (slice.isEmpty()) {
        attributes.set(emptySegmentKey(), AttributeValue::make(QStringLiteral("test")));
        return std::make_shared<AttributedString>(QStringLiteral("\n"), attributes);
      }
      // The angle brackets make the returned text differ from the slice, so the output shows
      // whether the build kept this piece or used its own text.
      return std::make_shared<AttributedString>(u("<") + slice.text() + u(">"), attributes);
    };
    return AttributedStringTriple{piece(left), piece(middle), piece(right)};
  };
  // The common lines are a, c and z. Between a and c the stretches are b, nothing, b, and between
  // c and z they are L, M, R, so two calls are due. The first shows that a stretch on which both
  // sides agree is handed over too.
  const std::optional<MergeToolData> data =
      test::mergeInput(u("a\nb\nc\nL\nz\n"), u("a\nc\nM\nz\n"), u("a\nb\nc\nR\nz\n"), ConflictMarkers(9));
  ASSERT_TRUE(data);
  const std::optional<AttributedStringTriple> result = buildAlignedStrings(*data, recording);
  ASSERT_TRUE(result);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].left, u("b\n"));
  EXPECT_EQ(calls[0].middle, QString());
  EXPECT_EQ(calls[0].right, u("b\n"));
  EXPECT_EQ(calls[1].left, u("L\n"));
  EXPECT_EQ(calls[1].middle, u("M\n"));
  EXPECT_EQ(calls[1].right, u("R\n"));
  for (const Call& call : calls) {
    EXPECT_EQ(call.markerLength, 9);
    EXPECT_FALSE(call.alignmentOption);
  }
  EXPECT_EQ(
      describeSegments(*result->left),
      u("-1 context a\\n\n5 modification <b\\n>\n-2 context c\\n\n5 modification <L\\n>\n-3 context z\\n\n"));
  EXPECT_EQ(describeSegments(*result->middle),
            u("-1 context a\\n\n5 modification [empty] \\n\n-2 context c\\n\n5 modification <M\\n>\n"
              "-3 context z\\n\n"));
  // Offsets 0 and 1 of the middle are a and its line feed, so offset 2 is the placeholder returned
  // for the first stretch.
  EXPECT_EQ(keel2SegmentAt(*result->middle, 2), segment);
}

TEST(AlignedBuild, RestitchesUnmatchedRuns) {
  // A region merge whose unmatched run holds text and a placeholder line.
  const AlignedRegionMerge withPlaceholder = [](const TextSlice& left, const TextSlice& middle,
                                                const TextSlice& right, const ConflictMarkers&,
                                                bool) -> std::optional<AttributedStringTriple> {
    const auto piece = [](const TextSlice& slice) {
      const auto segment = Keel2Segment::make(2, SegmentType::unmatched);
      auto text = std::make_shared<AttributedString>(slice.text(), Attributes{{keel2SegmentKey(), segment}});
      text->append(AttributedString(
          QStringLiteral("\n"),
          {{keel2SegmentKey(), segment}, {emptySegmentKey(), AttributeValue::make(QStringLiteral("test"))}}));
      return text;
    };
    return AttributedStringTriple{piece(left), piece(middle), piece(right)};
  };
  const std::optional<MergeToolData> data = test::mergeInput(u("a\nL\nz\n"), u("a\nM\nz\n"), u("a\nR\nz\n"));
  ASSERT_TRUE(data);
  const std::optional<AttributedStringTriple> result = buildAlignedStrings(*data, withPlaceholder);
  ASSERT_TRUE(result);
  // The run already holds the line M, so the placeholder line after it is dropped. The region
  // merge's number 2 stays, while the context rows are numbered by the build.
  EXPECT_EQ(describeSegments(*result->middle), u("-1 context a\\n\n2 unmatched M\\n\n-2 context z\\n\n"));
}

// Whatever the region merge makes of the stretches, every pane still holds
// its whole text once placeholders are left out, and the panes line up run
// for run.
TEST(AlignedBuild, KeepsEveryTextAndLinesUpItsRuns) {
  using Case = test::ThreeTextsCase;
  const std::vector<Case> cases{
      {"one line changed on each side", "a\nb\nc\n", "a\nB\nc\n", "a\nb2\nc\n"},
      {"no final line ends", "a\nX\nc", "a\nM\nc", "a\nY\nc"},
      {"text before and after the common stretch", "L\na\nb\nT\n", "a\nb\n", "a\nb\nR\n"},
      {"CR LF line ends and a character outside the BMP", "\U0001F600\r\nb\r\nc\r\n",
       "\U0001F600\r\nB\r\nc\r\n", "\U0001F600\r\nb\r\nc\r\nd\r\n"},
      {"a conflict block in the middle", "a\nL\nz\n", "a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nz\n", "a\nR\nz\n"},
      {"many stretches", "1\n2\nx\n4\n5\ny\n7\n8\n", "1\n2\n3\n4\n5\n6\n7\n8\n", "1\nq\n3\n4\n5\n6\n7\nr\n"},
      {"a line only the middle has", "a\nc\n", "a\nb\nc\n", "a\nc\n"},
  };
  for (const bool realRegionMerge : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (realRegionMerge ? " (region merge)" : " (no region merge)"));
      const std::optional<MergeToolData> data = test::mergeInput(u(c.left), u(c.middle), u(c.right));
      ASSERT_TRUE(data);
      const std::optional<AttributedStringTriple> result =
          realRegionMerge ? buildAlignedStrings(*data) : buildAlignedStrings(*data, yieldsNothing);
      ASSERT_TRUE(result);
      EXPECT_EQ(realText(*result->left), data->leftContents);
      EXPECT_EQ(realText(*result->middle), data->middleContents);
      EXPECT_EQ(realText(*result->right), data->rightContents);
      const auto runs = [](const AttributedString& text) {
        return segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>()).size();
      };
      // Comparing both sides with the middle makes all three counts equal, which is needed for run
      // n of one pane to stand opposite run n of the others.
      EXPECT_EQ(runs(*result->left), runs(*result->middle));
      EXPECT_EQ(runs(*result->right), runs(*result->middle));
    }
  }
}

// A triple whose middle has a context line and unmatched runs of the given
// lengths (each ending in a line feed).
AttributedStringTriple regionTriple(const std::vector<qsizetype>& unmatchedLengths) {
  // All three panes point to this one string. A length includes the line feed, so 3 gives two
  // letters and a line feed, and it must be at least 1. Each run gets a newly made segment; the
  // tie case below relies on runs of 3 and 12 being measured apart, since joined they would be 15.
  auto text = std::make_shared<AttributedString>(makeContextAttributedString(QStringLiteral("a\n")));
  for (const qsizetype length : unmatchedLengths) {
    text->append(AttributedString(QString(length - 1, u'u') + u'\n',
                                  {{keel2SegmentKey(), Keel2Segment::make(1, SegmentType::unmatched)}}));
  }
  return {text, text, text};
}

TEST(AlignedBuild, SecondTryTakesTheBuildOnlyWhenItsLongestUnmatchedRunIsShorter) {
  struct Case {
    const char* name;
    std::vector<qsizetype> regionRuns;
    QString left;
    QString middle;
    QString right;
    bool takesAlignedBuild;
  };
  // The length again includes the line feed: middleLine(12) has 11 letters and a line feed between
  // a and z. The sides' stretches are 2 long, so the middle's is never the shorter one.
  const auto middleLine = [](qsizetype length) { return u("a\n") + QString(length - 1, u'm') + u("\nz\n"); };
  const QString left = u("a\nL\nz\n");
  const QString right = u("a\nR\nz\n");
  // A built 12 against the region's 12 is a tie and changes nothing, while 11 against 12 wins. The
  // long run comes last in one row and first in the next, so its place must not matter. Without
  // unmatched runs there is nothing for a stretch of 2 to undercut. In the lone surrogate row 2
  // would beat 12, so only the failed input explains why the region merge is kept.
  const std::vector<Case> cases{
      {"a tie keeps the region merge", {3, 12}, left, middleLine(12), right, false},
      {"one shorter takes the build", {12, 3}, left, middleLine(11), right, true},
      {"longer keeps the region merge", {12}, left, middleLine(13), right, false},
      {"no unmatched run keeps the region merge", {}, left, middleLine(2), right, false},
      {"no merge input keeps the region merge",
       {12},
       u("a\nL\nz\n") + QChar(u'\xD800'),
       middleLine(2),
       right,
       false},
      {"no aligned build keeps the region merge", {12}, u("x\n"), u("y\n"), u("z\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedStringTriple region = regionTriple(c.regionRuns);
    const AttributedStringTriple chosen =
        preferAlignedBuild(region, TextSlice(c.left), TextSlice(c.middle), TextSlice(c.right),
                           ConflictMarkers::defaultMarkers(), yieldsNothing);
    // A region triple that is kept comes back with its own pointers, so a different middle pointer
    // means that the build was chosen.
    EXPECT_EQ(chosen.middle != region.middle, c.takesAlignedBuild);
    if (c.takesAlignedBuild) {
      EXPECT_EQ(realText(*chosen.middle), c.middle);
    }
  }
}

}  // namespace
}  // namespace vantry
