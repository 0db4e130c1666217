#include "CompareTestSupport.h"

#include "Keel2Core/compare/AttributedStringBuilder.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::describeSegments;

SimpleSegment lines(SegmentType type, qsizetype location, qsizetype length) {
  return {type, {location, length}, false};
}
SimpleSegment empty(SegmentType type, qsizetype location) { return {type, {location, 0}, true}; }

TEST(AttributedStringBuilder, Cases) {
  struct Case {
    const char* name;
    QString text;
    std::vector<SimpleSegment> segments;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"an empty text is one line feed", QString(), {}, "0 context \\n\n"},
      {"a missing last line feed is added", QStringLiteral("a\nb"), {}, "0 context a\\nb\\n\n"},
      {"a text ending in CR LF gets a line feed of its own",
       QStringLiteral("a\r\n"),
       {},
       "0 context a\\r\\n\\n\n"},
      {"context segments add nothing",
       QStringLiteral("a\nb\n"),
       {lines(SegmentType::context, 1, 2)},
       "0 context a\\nb\\n\n"},
      {"a removal and the other side's insertion become one modification",
       QStringLiteral("a\nb\nc\nd\n"),
       {lines(SegmentType::context, 1, 1), lines(SegmentType::removal, 2, 2),
        empty(SegmentType::insertion, 4), lines(SegmentType::context, 4, 1)},
       "0 context a\\n\n1 modification b\\nc\\n\n2 context d\\n\n"},
      {"the inserted side of the same modification",
       QStringLiteral("a\nX\nd\n"),
       {lines(SegmentType::context, 1, 1), empty(SegmentType::removal, 2),
        lines(SegmentType::insertion, 2, 1), lines(SegmentType::context, 3, 1)},
       "0 context a\\n\n1 modification X\\n\n2 context d\\n\n"},
      {"placeholders at the end go before an anchor line feed",
       QStringLiteral("a\n"),
       {lines(SegmentType::context, 1, 1), empty(SegmentType::insertion, 2)},
       "0 context a\\n\n1 insertion [empty] \\n\n2 context \\n\n"},
      {"two placeholders of different types before one line",
       QStringLiteral("a\nb\n"),
       {empty(SegmentType::insertion, 2), empty(SegmentType::conflict, 2)},
       "0 context a\\n\n1 insertion [empty] \\n\n2 conflict [empty] \\n\n3 context b\\n\n"},
      {"neighbouring placeholders of one type become one unmarked line",
       QStringLiteral("a\nb\n"),
       {empty(SegmentType::insertion, 2), empty(SegmentType::insertion, 2)},
       "0 context a\\n\n1 insertion \\n\n2 context b\\n\n"},
      {"neighbouring removals become one",
       QStringLiteral("a\nb\nc\n"),
       {lines(SegmentType::removal, 1, 1), lines(SegmentType::removal, 2, 1)},
       "0 removal a\\nb\\n\n1 context c\\n\n"},
      {"a removal and an insertion that both hold lines stay two",
       QStringLiteral("a\nb\n"),
       {lines(SegmentType::removal, 1, 1), lines(SegmentType::insertion, 2, 1)},
       "0 removal a\\n\n1 insertion b\\n\n"},
      {"segments past the text are cut to it",
       QStringLiteral("a\n"),
       {lines(SegmentType::removal, 1, 9)},
       "0 removal a\\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedStringBuilder builder(c.text, {c.segments});
    EXPECT_EQ(describeSegments(builder.result()), QString::fromUtf8(c.expected));
  }
}

TEST(AttributedStringBuilder, PublishesOnlyFinalAttributes) {
  const AttributedStringBuilder builder(
      QStringLiteral("a\nb\n"), {{lines(SegmentType::removal, 1, 1), empty(SegmentType::insertion, 3)}});
  const AttributedString& result = builder.result();
  for (qsizetype index = 0; index < result.length(); ++index) {
    for (const auto& entry : result.attributes(index)) {
      EXPECT_TRUE(entry.key == keel2SegmentKey() || entry.key == emptySegmentKey())
          << entry.key.name().toStdString();
    }
  }
  EXPECT_EQ(*result.attribute(emptySegmentKey(), 4).as<QString>(), QStringLiteral("empty segment"));
}

TEST(AttributedStringBuilder, LineRangesCutAtLineFeedsOnly) {
  const auto [ranges, length] = lineRanges(QStringLiteral("a\r\nb\rc\nd"));
  EXPECT_EQ(length, 8);
  const std::vector<TextRange> expected{{0, 3}, {3, 4}, {7, 1}, {8, 0}};
  EXPECT_EQ(ranges, expected);
  EXPECT_EQ(lineRanges(QString()).first, (std::vector<TextRange>{{0, 0}}));
}

}  // namespace
}  // namespace vantry
