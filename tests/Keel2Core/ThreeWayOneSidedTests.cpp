/*
 * Checks the merge of a region in which one side has no text. The middle and the other side
 * provide the runs, and the empty side gets a placeholder for each middle run, so the three texts
 * can still be paired by position. The second test covers the change from two-way to three-way
 * segment types. Runs are flattened to strings, so one comparison covers index, type, text and
 * placeholder reason.
 */
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/OneSidedRegionMerge.h"

#include <gtest/gtest.h>

using namespace vantry;
using platform::AttributedString;

namespace {

// "index type text" per run, "[reason]" after a placeholder.
std::vector<QString> runs(const AttributedString& text) {
  std::vector<QString> result;
  for (const SegmentAndRange& run : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    QString line = QString::number(run.first->index()) + QLatin1Char(' ') +
                   segmentTypeName(run.first->type()) + QLatin1Char(' ') +
                   text.substring(run.second).value_or(QString());
    // The reason is looked up at the start of the run only, which is enough because a placeholder
    // is marked over its whole length.
    const platform::AttributeValue reason = text.attribute(emptySegmentKey(), run.second.location);
    if (const std::shared_ptr<const QString> value = reason.as<QString>())
      line += QLatin1Char('[') + *value + QLatin1Char(']');
    result.push_back(line);
  }
  return result;
}

}  // namespace

TEST(ThreeWayOneSided, EmptySideGetsOnePlaceholderPerMiddleRun) {
  const QString middle = QStringLiteral("a\nb\nc\n");
  const QString right = QStringLiteral("a\nB\nc\n");
  const AttributedStringTriple triple = mergeOneSidedRegion(TextSlice(), TextSlice(middle), TextSlice(right));
  const std::vector<QString> middleRuns = runs(*triple.middle);
  const std::vector<QString> leftRuns = runs(*triple.left);
  ASSERT_EQ(leftRuns.size(), middleRuns.size());
  EXPECT_EQ(runs(*triple.right).size(), middleRuns.size());
  // Guards the access to the first run below; two empty lists would pass the size checks above.
  ASSERT_FALSE(leftRuns.empty());
  EXPECT_TRUE(leftRuns[0].startsWith(QStringLiteral("-1 ")));
  EXPECT_TRUE(leftRuns[0].endsWith(QStringLiteral("[empty 2-way side segment]")));
  EXPECT_EQ(triple.middle->string(), middle);
  EXPECT_EQ(triple.right->string(), right);
  // "a" is the same in the middle and on the right, but the left lacks it, so it cannot stay
  // context across three sides.
  EXPECT_TRUE(middleRuns[0].contains(QStringLiteral(" insertion ")));  // context becomes insertion
}

TEST(ThreeWayOneSided, ConvertsTwoWayTypes) {
  struct Case {
    SegmentType from;
    SegmentType to;
  };
  // Context becomes an insertion and a removal stays one; the other types fall back to unmatched,
  // to be classified with all three texts at hand.
  const std::vector<Case> cases = {
      {SegmentType::context, SegmentType::insertion},      {SegmentType::insertion, SegmentType::unmatched},
      {SegmentType::removal, SegmentType::removal},        {SegmentType::conflict, SegmentType::unmatched},
      {SegmentType::modification, SegmentType::unmatched}, {SegmentType::unmatched, SegmentType::unmatched}};
  for (const Case& c : cases) {
    SCOPED_TRACE(segmentTypeName(c.from).toStdString());
    AttributedString text(QStringLiteral("x\n"));
    // Index 4 has to survive the conversion; only the type may change.
    text.addAttribute(keel2SegmentKey(), Keel2Segment::make(4, c.from), {0, 2});
    const AttributedString converted = convertTwoWayString(text);
    EXPECT_EQ(runs(converted),
              (std::vector<QString>{QStringLiteral("4 ") + segmentTypeName(c.to) + QStringLiteral(" x\n")}));
  }
  AttributedString placeholderText(QStringLiteral("\n"));
  placeholderText.addAttribute(keel2SegmentKey(), Keel2Segment::make(2, SegmentType::removal), {0, 1});
  addEmptySegmentAttribute(placeholderText, QStringLiteral("old"), {0, 1});
  // A converted placeholder keeps its index and type, but its earlier reason "old" is replaced.
  EXPECT_EQ(runs(convertTwoWayString(placeholderText)),
            (std::vector<QString>{QStringLiteral("2 removal \n[2-way converted empty segment]")}));
}
