/*
 * Checks the words a screen reader hears before a diff line, at two levels. The first test calls
 * the prefix function directly on hand-made lines, one for each outcome it expects. The second
 * builds a diff from two texts, puts it in a DiffTextView and reads it back through Qt's
 * accessible text interface. There the spoken string carries the prefix, while the offsets
 * returned with it must still address the view's own text, which has none.
 */
#include "GitCore/diff/Line.h"
#include "GitKit/diffview/DiffLineAnnouncement.h"
#include "GitKit/diffview/DiffTextView.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

TEST(DiffLineAnnouncement, SaysTheKindAndNumberOfEachLine) {
  struct Case {
    const char* name;
    Line line;
    QString expected;
  };
  // The number of a side that doesn't have the line is passed as -1.
  const auto line = [](LineOrigin origin, std::int64_t oldNumber, std::int64_t newNumber) {
    Line made;
    made.content = QStringLiteral("text");
    made.lineOrigin = origin;
    made.oldLineNumber = oldNumber;
    made.newLineNumber = newNumber;
    return made;
  };
  const std::vector<Case> cases = {
      {"removed: the old file's number", line(LineOrigin::deletion, 12, -1),
       QStringLiteral("removed, old line 12:")},
      {"added: the new file's number", line(LineOrigin::addition, -1, 14), QStringLiteral("added, line 14:")},
      {"context: the number in the gutter", line(LineOrigin::context, 10, 11), QStringLiteral("line 11:")},
      {"a missing final newline is no line of the file", line(LineOrigin::noEOFNewlineContext, -1, -1),
       QString()},
      {"nor is its removal", line(LineOrigin::deleteEOFNewLine, -1, -1), QString()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(DiffLineAnnouncement::prefix(test.line), test.expected);
  }
}

// A screen reader reading the diff by line hears, before each line, whether
// it was removed or added and its number; the offsets stay the text's.
TEST(DiffLineAnnouncement, TheDiffViewReadsEachLineWithItsKind) {
  const platform::AttributedString text =
      textOf(built(bufferDelta("one\ntwo\nthree\n", "one\nTWO\nthree\nfour\n")));
  DiffTextView view;
  view.resize(600, 400);
  view.textStorage()->setAttributedString(text);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_TRUE(accessible);
  QAccessibleTextInterface* reader = accessible->textInterface();
  ASSERT_TRUE(reader);

  // Positions found in this string are used as offsets into the reader, which works because the
  // view was given the same text.
  const QString string = text.string();
  struct Case {
    QString line;
    QString heard;
  };
  const std::vector<Case> cases = {{QStringLiteral("one"), QStringLiteral("line 1: one")},
                                   {QStringLiteral("two"), QStringLiteral("removed, old line 2: two")},
                                   {QStringLiteral("TWO"), QStringLiteral("added, line 2: TWO")},
                                   {QStringLiteral("three"), QStringLiteral("line 3: three")},
                                   {QStringLiteral("four"), QStringLiteral("added, line 4: four")}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line.toStdString());
    // The newlines on both sides make the search match a whole line. The + 1 steps past the
    // leading newline to the line's first character; a failed search gives -1 + 1 = 0, which the
    // assertion below catches.
    const qsizetype at = string.indexOf(QLatin1Char('\n') + test.line + QLatin1Char('\n')) + 1;
    ASSERT_GT(at, 0);
    for (const auto boundary : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
      int start = -1;
      int end = -1;
      // Asks from one character into the line, so a correct start has to be moved back to the
      // line's beginning and can't merely echo the offset passed in.
      const QString heard = reader->textAtOffset(int(at) + 1, boundary, &start, &end);
      EXPECT_EQ(heard.trimmed(), test.heard);
      EXPECT_EQ(start, int(at));
      // Reading the same range as plain text must give the line without its prefix. This fails if
      // the end offset is counted on the longer spoken string.
      EXPECT_EQ(reader->text(start, end).trimmed(), test.line);
    }
  }
}

}  // namespace
