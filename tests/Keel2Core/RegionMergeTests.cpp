/*
 * Merges small left, middle and right texts with mergeRegion and checks the three attributed texts
 * that come back. The tests read a result in two ways: realText drops the placeholder runs and
 * must give back the input, while describeSegments also shows numbers, types and placeholders. No
 * result at all is an outcome of its own, so each test checks for one before it looks inside.
 */
#include "CompareTestSupport.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/RegionMerge.h"
#include "MergeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantry;
using platform::AttributedString;

namespace {

std::string described(const AttributedString& text) { return test::describeSegments(text).toStdString(); }

std::string lines(const std::vector<const char*>& runs) {
  std::string result;
  for (const char* run : runs) result += std::string(run) + '\n';
  return result;
}

// A text whose segments cannot be read counts as zero runs, so comparing two counts means
// something only once one of them is known to be above zero.
qsizetype runCount(const AttributedString& text) {
  return qsizetype(segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{}).size());
}

std::string realText(const AttributedString& text) {
  QString joined;
  for (const QString& part : nonEmptySegmentTexts(text)) joined += part;
  return joined.toStdString();
}

// A non-empty text as a pane shows it: with a final line feed.
std::string withFinalLineFeed(const char* text) {
  // An empty text stays empty: its pane holds only placeholder runs, and realText leaves those
  // out. "a\nb" becomes "a\nb\n", and a text that already ends in a line feed gains nothing.
  std::string result(text);
  if (!result.empty() && result.back() != '\n') result += '\n';
  return result;
}

std::optional<AttributedStringTriple> merge(const char* left, const char* middle, const char* right,
                                            bool alignmentOption = true) {
  // The converted strings are temporaries that live until the whole return expression is done, so
  // the slices can be read throughout the merge.
  return mergeRegion(TextSlice(QString::fromUtf8(left)), TextSlice(QString::fromUtf8(middle)),
                     TextSlice(QString::fromUtf8(right)), ConflictMarkers::defaultMarkers(), alignmentOption);
}

}  // namespace

TEST(RegionMerge, PanesLineUpAndKeepTheirTexts) {
  using Case = test::ThreeTextsCase;
  const std::vector<Case> cases = {
      {"middle takes the right change", "a\nb\nc\n", "a\nB\nc\n", "a\nB\nc\n"},
      {"middle fits neither side", "a\nb\nc\n", "a\nZ\nb\nc\n", "a\nB\nc\n"},
      {"changes in two places", "a\nb\nc\nd\n", "a\nZ\nQ\nd\n", "a\nX\nc\nY\nd\n"},
      {"trailing blank line in the middle", "a\n", "a\n\n", "a\nb\n"},
      {"texts without final line feeds", "a\nb", "a\nc", "a\nc"},
      {"both sides filled, middle empty", "a\nb\n", "", "a\nB\n"},
      {"left empty", "", "x\ny\n", "x\nz\n"},
      {"right empty, middle empty", "x\n", "", ""},
      {"left empty, middle empty", "", "", "x\ny\n"},
  };
  for (const Case& c : cases) {
    for (const bool alignmentOption : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (alignmentOption ? " (refined)" : ""));
      const std::optional<AttributedStringTriple> result = merge(c.left, c.middle, c.right, alignmentOption);
      ASSERT_TRUE(result);
      // Without this check, three texts with no segments at all would pass the two comparisons
      // below as 0 == 0.
      EXPECT_GT(runCount(*result->middle), 0);
      EXPECT_EQ(runCount(*result->left), runCount(*result->middle));
      EXPECT_EQ(runCount(*result->right), runCount(*result->middle));
      EXPECT_EQ(realText(*result->left), withFinalLineFeed(c.left));
      EXPECT_EQ(realText(*result->middle), withFinalLineFeed(c.middle));
      EXPECT_EQ(realText(*result->right), withFinalLineFeed(c.right));
    }
  }
}

TEST(RegionMerge, OneEmptySideIsMergedTwoWay) {
  const std::optional<AttributedStringTriple> result = merge("", "x\ny\n", "x\nz\n");
  ASSERT_TRUE(result);
  // The empty left pane gets one placeholder run for each run of the other two, numbered downwards
  // from -1, so the panes still line up run by run. The line x, found in both the middle and the
  // right, is typed insertion; y and z differ and become unmatched.
  EXPECT_EQ(described(*result->left), lines({"-1 insertion [empty] \\n", "-2 unmatched [empty] \\n"}));
  EXPECT_EQ(described(*result->middle), lines({"0 insertion x\\n", "1 unmatched y\\n"}));
  EXPECT_EQ(described(*result->right), lines({"0 insertion x\\n", "1 unmatched z\\n"}));
}

TEST(RegionMerge, UncomparedSidesKeepTheirOwnTextsOrGiveNothing) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    bool merged;
  };
  // Sides that differ only in line endings compare as nothing.
  const std::vector<Case> cases = {
      {"middle holds the left text up to line breaks", "x\n", "\nx", "x\r\n", true},
      {"middle holds other text", "x\n", "z\n", "x\r\n", false},
      {"equal sides, empty middle", "x\n", "", "x\n", false},
      {"both sides empty", "", "x\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<AttributedStringTriple> result = merge(c.left, c.middle, c.right);
    // Only the first row expects a merge, so the descriptions below can be written out for that
    // row alone. They show one run numbered 1 in every pane, and the middle keeps "\nx" as it was,
    // with no final line feed added.
    ASSERT_EQ(result.has_value(), c.merged);
    if (!result) continue;
    EXPECT_EQ(described(*result->left), lines({"1 unmatched x\\n"}));
    EXPECT_EQ(described(*result->middle), lines({"1 unmatched \\nx"}));
    EXPECT_EQ(described(*result->right), lines({"1 unmatched x\\r\\n"}));
  }
}

TEST(RegionMerge, RefinementRunsOnlyWithTheOption) {
  const std::optional<AttributedStringTriple> plain = merge("a\nb\nc\n", "a\nZ\nb\nc\n", "a\nB\nc\n", false);
  const std::optional<AttributedStringTriple> refined = merge("a\nb\nc\n", "a\nZ\nb\nc\n", "a\nB\nc\n", true);
  ASSERT_TRUE(plain && refined);
  // Without refinement the whole middle is one unmatched run. With it, the lines a and c, equal in
  // all three texts, are split off as context and only Z and b stay unmatched.
  EXPECT_EQ(described(*plain->middle), lines({"0 unmatched a\\nZ\\nb\\nc\\n"}));
  EXPECT_EQ(described(*refined->middle), lines({"0 context a\\n", "1 unmatched Z\\nb\\n", "2 context c\\n"}));
}

// The two-way comparison reads a lone CR as a line feed; the panes must
// still show (and the middle save) the CR itself.
TEST(RegionMerge, KeepsLoneCarriageReturns) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
  };
  const std::vector<Case> cases = {
      {"one-sided, CR in the middle", "", "a\rb\nc\n", "a\nc\n"},
      {"one-sided, CR in the filled side", "x\ry\n", "x\n", ""},
      {"two sides, CR everywhere", "k\r1\nsame\n", "k\r1\nsame\rx\n", "k\r2\nsame\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString left = QString::fromUtf8(c.left);
    const QString middle = QString::fromUtf8(c.middle);
    const QString right = QString::fromUtf8(c.right);
    const std::optional<AttributedStringTriple> merged = mergeRegion(
        TextSlice(left), TextSlice(middle), TextSlice(right), ConflictMarkers::defaultMarkers(), true);
    ASSERT_TRUE(merged);
    const auto shown = [](const QString& text) { return text.isEmpty() ? QStringLiteral("\n") : text; };
    // The comparison is of exact characters, so a CR turned into a line feed would fail here even
    // though the lines would look the same.
    EXPECT_EQ(test::realText(*merged->left).toStdString(), (left.isEmpty() ? QString() : left).toStdString());
    EXPECT_EQ(test::realText(*merged->middle).toStdString(), shown(middle).toStdString());
    EXPECT_EQ(test::realText(*merged->right).toStdString(),
              (right.isEmpty() ? QString() : right).toStdString());
  }
}
