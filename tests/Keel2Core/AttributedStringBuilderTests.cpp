/*
 * Checks how a side's text and a list of line segments become one pane string whose runs carry a
 * type and a number. The helpers make segments in 1-based lines, and the tests hand them with a
 * text to AttributedStringBuilder and read result(). A table pins exact runs, and a generated test
 * then checks what holds for any mix of segments. The last test covers lineRanges, which cuts a
 * text into lines.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/AttributedStringBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::describeSegments;

// Location and length count lines, not characters, and the first line is 1.
SimpleSegment lines(SegmentType type, qsizetype location, qsizetype length) {
  return {type, {location, length}, false};
}
// A placeholder takes up no lines and stands before the line at location. One past the last line
// puts it at the end of the text.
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

// Over generated sides (blank lines and runs of them, CR LF, no final line
// feed, one-line and empty texts) and segment lists: the pane's text is the
// side's text, a final line feed where it has none of its own, and one line
// feed for each placeholder kept (and one after those at the end); nothing
// else. Its room is that text's, not a growth allowance: a large side would
// otherwise be held at up to twice its size.
TEST(AttributedStringBuilder, KeepsTheSideTextAndAddsOnlyPlaceholderLines) {
  // The fixed seed gives the same rounds on each run, so a round number in a failure message can
  // be reproduced.
  std::mt19937 random(1228);
  const auto below = [&random](int n) { return int(random() % unsigned(n)); };
  const std::vector<QString> lineTexts{QString(), QStringLiteral("x"), QStringLiteral("int a = 1;"),
                                       QStringLiteral("b\r"), QStringLiteral("\r")};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    QString text;
    const int shape = below(10);
    const int lineCount = shape == 0 ? 0 : shape == 1 ? 1 : 1 + below(40);
    for (int line = 0; line < lineCount; ++line) {
      // Runs of blank lines as often as single ones.
      const QString& characters = lineTexts[size_t(below(4) == 0 ? 0 : below(int(lineTexts.size())))];
      text += characters;
      if (line + 1 < lineCount || below(3) != 0) text += u'\n';
    }
    // The lines as the segments count them, 1-based.
    const qsizetype lines = text.count(u'\n') + (text.isEmpty() || text.endsWith(u'\n') ? 0 : 1);
    std::vector<SimpleSegment> segments;
    qsizetype empties = 0;
    bool emptiesAtEnd = false;
    // A placeholder does not advance line, so several can pile up before the same one. The range
    // runs to lines + 1 to allow placeholders after the last line; the first other kind drawn
    // there ends the loop.
    for (qsizetype line = 1; line <= lines + 1;) {
      const int kind = below(4);
      if (kind == 0) {
        segments.push_back(empty(below(2) == 0 ? SegmentType::insertion : SegmentType::removal, line));
        ++empties;
        emptiesAtEnd = emptiesAtEnd || line == lines + 1;
        continue;
      }
      if (line > lines) break;
      const qsizetype length = std::min<qsizetype>(1 + below(4), lines + 1 - line);
      const SegmentType type = kind == 1   ? SegmentType::removal
                               : kind == 2 ? SegmentType::insertion
                                           : SegmentType::context;
      segments.push_back({type, {line, length}, false});
      line += length;
    }
    const QString input = text;  // shared, as the read side's text is
    const AttributedStringBuilder builder(input, {segments});
    // A QString copy shares its buffer, which lets capacity() below speak for the result's own
    // room. Being const, it is not detached by the range-for.
    const QString shown = builder.result().string();
    EXPECT_EQ(input, text) << "the side's own text is left as it was";
    // A final CR LF does not count as a line feed of its own, so a text ending in one is expected
    // to gain another, as in the table above.
    const bool endsWithOwnLineFeed =
        text.endsWith(u'\n') && !(text.size() >= 2 && text[text.size() - 2] == u'\r');
    const QString expected = endsWithOwnLineFeed ? text : text + u'\n';
    // The side's characters in order, every other one a line feed.
    qsizetype matched = 0;
    qsizetype added = 0;
    // A placeholder's line feed before a blank line may be matched as the side's own. The side's
    // line feed is then counted as added instead, so both totals still come out right.
    for (const QChar unit : shown) {
      if (matched < expected.size() && unit == expected[matched]) {
        ++matched;
      } else {
        EXPECT_EQ(unit, u'\n');
        ++added;
      }
    }
    EXPECT_EQ(matched, expected.size());
    // Placeholders at the end go before a line feed of their own.
    const qsizetype mostAdded = empties + (emptiesAtEnd ? 1 : 0);
    // This is an upper bound because placeholders can merge with a neighbour: two insertions at
    // the same line add one line feed, not two.
    EXPECT_LE(added, mostAdded);
    EXPECT_LE(shown.capacity(), expected.size() + mostAdded);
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
  // Ranges are a location and a length. The lone CR stays inside the second line, which covers
  // offsets 3 to 6. An empty range at the end closes the list even though d has no line feed, and
  // an empty text consists of that range alone.
  const std::vector<TextRange> expected{{0, 3}, {3, 4}, {7, 1}, {8, 0}};
  EXPECT_EQ(ranges, expected);
  EXPECT_EQ(lineRanges(QString()).first, (std::vector<TextRange>{{0, 0}}));
}

}  // namespace
}  // namespace vantry
