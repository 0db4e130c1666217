#include "Keel2Core/compare/LineFeeds.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace vantry {
namespace {

// The line starts found one line feed at a time.
std::vector<qsizetype> plainLineStarts(const QString& text) {
  std::vector<qsizetype> starts{0};
  for (qsizetype index = 0; index < text.size(); ++index)
    if (text[index] == u'\n') starts.push_back(index + 1);
  return starts;
}

// Texts whose line feeds fall on and around the cursor's block edges, in
// long and short lines, with CR and a missing last line feed.
TEST(LineFeeds, AgreeWithOneLineFeedAtATime) {
  struct Case {
    const char* name;
    QString text;
  };
  QString blockEdges;
  for (int length : {62, 63, 64, 65, 127, 128, 0, 1, 200}) blockEdges += QString(length, u'x') + u'\n';
  QString dense;
  for (int index = 0; index < 300; ++index)
    dense += index % 3 == 0 ? QStringLiteral("\n") : QStringLiteral("a\r\n");
  const std::vector<Case> cases{
      {"empty", QString()},
      {"no line feed", QString(150, u'y')},
      {"block edges", blockEdges},
      {"block edges, no last line feed", blockEdges + QString(70, u'z')},
      {"dense", dense},
      {"only line feeds", QString(129, u'\n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<qsizetype> expected = plainLineStarts(c.text);
    EXPECT_EQ(countLineFeeds(c.text), qsizetype(expected.size()) - 1);
    // Every line in turn, then every third one (skipping), then past the end.
    for (qsizetype step : {1, 3}) {
      LineStartCursor cursor(c.text);
      for (size_t line = 0; line < expected.size(); line += size_t(step))
        EXPECT_EQ(cursor.start(qsizetype(line)), expected[line]) << "line " << line;
      EXPECT_EQ(cursor.start(qsizetype(expected.size()) + 5), c.text.size());
    }
    // Asking for the same line again answers the same.
    LineStartCursor cursor(c.text);
    const qsizetype last = qsizetype(expected.size()) - 1;
    EXPECT_EQ(cursor.start(last), expected.back());
    EXPECT_EQ(cursor.start(last), expected.back());
  }
}

}  // namespace
}  // namespace vantry
