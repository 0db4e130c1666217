/*
 * Removes placeholder lines from a run with restitchSegments, called with a range or with a
 * segment type, and checks the text that is left. The text is changed in place, and the call with
 * a range returns where the run now lies. unmatchedRun builds the input: one context line of 2
 * characters, then lines that all share one segment, which therefore starts at 2.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/Restitch.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;
using test::describeSegments;

// One unmatched run made of lines; "_" lines are placeholders.
AttributedString unmatchedRun(const QStringList& lines) {
  AttributedString text(QStringLiteral("c\n"),
                        {{keel2SegmentKey(), Keel2Segment::make(0, SegmentType::context)}});
  const auto segment = Keel2Segment::make(1, SegmentType::unmatched);
  for (const QString& line : lines) {
    platform::Attributes attributes{{keel2SegmentKey(), segment}};
    // This reason differs from the one restitchSegments writes, so a test can tell a kept
    // placeholder from a new one.
    if (line == u"_") attributes.set(emptySegmentKey(), AttributeValue::make(QStringLiteral("own reason")));
    text.append(AttributedString(line == u"_" ? QStringLiteral("\n") : line + u'\n', attributes));
  }
  return text;
}

TEST(Restitch, Cases) {
  struct Case {
    const char* name;
    QStringList lines;
    qsizetype expectedLength;
    const char* expected;
  };
  // The second row starts with 1 + 2 + 1 + 1 + 2 = 7 characters; the three placeholder line feeds
  // go and 4 remain. A run of nothing but placeholders may not vanish, so one line stays and the
  // length is 1.
  const std::vector<Case> cases{
      {"a placeholder line inside text goes",
       {QStringLiteral("a"), QStringLiteral("_"), QStringLiteral("b")},
       4,
       "0 context c\\n\n1 unmatched a\\nb\\n\n"},
      {"two separate placeholder stretches go",
       {QStringLiteral("_"), QStringLiteral("a"), QStringLiteral("_"), QStringLiteral("_"),
        QStringLiteral("b")},
       4,
       "0 context c\\n\n1 unmatched a\\nb\\n\n"},
      {"a wholly placeholder run becomes one line",
       {QStringLiteral("_"), QStringLiteral("_"), QStringLiteral("_")},
       1,
       "0 context c\\n\n1 unmatched [empty] \\n\n"},
      {"a run without placeholders keeps its range",
       {QStringLiteral("a")},
       2,
       "0 context c\\n\n1 unmatched a\\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributedString text = unmatchedRun(c.lines);
    const TextRange run{2, text.length() - 2};
    EXPECT_EQ(restitchSegments(text, run), (TextRange{2, c.expectedLength}));
    EXPECT_EQ(describeSegments(text), QString::fromUtf8(c.expected));
  }
}

TEST(Restitch, ReasonTexts) {
  AttributedString three = unmatchedRun({QStringLiteral("_"), QStringLiteral("_"), QStringLiteral("_")});
  restitchSegments(three, TextRange{2, 3});
  EXPECT_EQ(*three.attribute(emptySegmentKey(), 2).as<QString>(),
            QStringLiteral("replacement empty segment"));
  EXPECT_EQ(keel2SegmentAt(three, 2)->type(), SegmentType::unmatched);

  AttributedString one = unmatchedRun({QStringLiteral("_")});
  EXPECT_EQ(restitchSegments(one, TextRange{2, 1}), (TextRange{2, 1}));
  EXPECT_EQ(*one.attribute(emptySegmentKey(), 2).as<QString>(), QStringLiteral("own reason"));
}

TEST(Restitch, ByType) {
  AttributedString text = unmatchedRun({QStringLiteral("a"), QStringLiteral("_"), QStringLiteral("b")});
  const AttributedString before = text;
  // No run has this type, so nothing may change, not even the placeholder inside the unmatched
  // run.
  restitchSegments(text, SegmentType::insertion);
  EXPECT_TRUE(text == before);
  restitchSegments(text, SegmentType::unmatched);
  EXPECT_EQ(describeSegments(text), QStringLiteral("0 context c\\n\n1 unmatched a\\nb\\n\n"));
  // Ranges reaching outside the text are cut to it.
  EXPECT_EQ(restitchSegments(text, TextRange{4, 100}), (TextRange{4, 2}));
}

}  // namespace
}  // namespace vantry
