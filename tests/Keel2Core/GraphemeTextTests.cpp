#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/GraphemeText.h"

#include <gtest/gtest.h>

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
