#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/GraphemeText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;

// The counting quick path must agree with the full cluster walk.
TEST(GraphemeText, CountsAgreeWithTheClusterWalk) {
  const struct {
    const char* text;
    qsizetype count;
  } cases[] = {
      {"", 0},
      {"abc\n", 4},
      {"a\r\nb\r\r\n", 5},
      {"caf\u00e9 \u00ff", 6},
      {"cafe\u0301", 4},
      {"\U0001F1E9\U0001F1EA\n", 2},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(graphemeCount(text), c.count);
    EXPECT_EQ(GraphemeText(text).size(), c.count);
    EXPECT_EQ(GraphemeIndex(text).count(), c.count);
  }
}

// Long texts are read a stretch at a time: a CR LF pair, a combining mark
// or a character past ASCII counts the same wherever it falls against those
// stretches.
TEST(GraphemeText, LongTextCountsAgreeWithTheClusterWalk) {
  const struct {
    const char* name;
    const char16_t* insert;
  } inserts[] = {{"CR LF", u"\r\n"},
                 {"lone CR", u"\r"},
                 {"combining", u"e\u0301"},
                 {"non-BMP", u"\U0001F600"},
                 {"Latin-1", u"\u00e9"}};
  for (const auto& insert : inserts) {
    for (const qsizetype at : {0, 1, 254, 255, 256, 257, 511, 512, 597}) {
      QString text(600, QLatin1Char('x'));
      text.insert(at, QString::fromUtf16(insert.insert));
      SCOPED_TRACE(testing::Message() << insert.name << " at " << at);
      EXPECT_EQ(graphemeCount(text), GraphemeIndex(text).count());
      EXPECT_EQ(GraphemeText(text).size(), GraphemeIndex(text).count());
      EXPECT_EQ(isAscii(text),
                std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }));
    }
  }
}
