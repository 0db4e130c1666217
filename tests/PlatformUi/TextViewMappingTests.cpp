// Every insertion position of generated texts maps to a point and back, and
// copying a selection gives the storage's characters.
#include "TextViewFixture.h"

#include "platform/ParagraphStyle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <vector>

using platform::TextRange;

namespace {

// Adds the round trip the mapping tests share: positions() chooses where to probe in the text
// currently set, and checkRoundTrip() turns each choice into a caret point and back.
class TextViewMapping : public vantry::test::TextViewTest {
 protected:
  // Grapheme boundaries of the text, thinned inside very long lines.
  std::vector<qsizetype> positions() const {
    const QString all = text();
    std::vector<qsizetype> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, all);
    qsizetype lineStart = 0;
    // Starting at 0 gives even an empty text one position to check. The finder returns -1 past the
    // end, which ends the loop.
    for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary()) {
      // Only a line feed starts a new column count, in line with the view's own rule for
      // paragraphs.
      if (p > 0 && all[p - 1] == QLatin1Char('\n')) lineStart = p;
      const qsizetype column = p - lineStart;
      // Keeps the first 3000 columns of a line, then every position divisible by 211 and those
      // close around multiples of 4096, such as columns 4094 to 4098. The edit cases below treat
      // these multiples as slice boundaries, so they must not be thinned out.
      if (column < 3000 || p % 211 == 0 || column % 4096 < 3 || column % 4096 > 4093) found.push_back(p);
    }
    return found;
  }

  void checkRoundTrip() {
    for (qsizetype position : positions()) {
      const QRectF caret = view->caretRect(position);
      // The middle of the caret's height keeps the point clear of the edge shared with the line
      // above or below.
      const qsizetype back = view->characterIndexAt(QPointF(caret.left(), caret.center().y()));
      // A failed assertion leaves only this helper, at the first mismatch; the calling test goes
      // on with its next case.
      ASSERT_EQ(back, position) << "caret at " << caret.left() << "," << caret.top();
    }
  }
};

QString generatedText(quint32 seed, bool longLines) {
  // A fixed seed gives the same text on every run. Changing the order or number of the pieces
  // changes the text made from every seed.
  QRandomGenerator random(seed);
  const QStringList pieces = {QStringLiteral("word "),
                              QStringLiteral("\r\n"),
                              QStringLiteral("\n"),
                              QStringLiteral("\r"),
                              QStringLiteral("\u2028"),
                              QStringLiteral("e\u0301\u0323"),
                              QStringLiteral("\U0001F600"),
                              QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                              QStringLiteral("\t"),
                              QStringLiteral("tail"),
                              QStringLiteral("\u00E9t\u00E9 "),
                              QStringLiteral("\u4E2D\u6587")};
  QString text;
  for (int i = 0; i < 400; ++i) text += pieces[random.bounded(int(pieces.size()))];
  if (longLines) {
    QString line;
    // Line feeds are taken out of the pieces, so this grows into a single paragraph of at least
    // 100,500 characters; a CR LF piece leaves its carriage return behind.
    while (line.size() < 100'500)
      line += QString(pieces[random.bounded(int(pieces.size()))]).remove(QLatin1Char('\n'));
    // Ends with a second long paragraph that has no closing break.
    text += QLatin1Char('\n') + line + QStringLiteral("\r\n") + line.left(9000);
  }
  return text;
}

TEST_F(TextViewMapping, EveryPositionMapsToAPointAndBack) {
  struct Case {
    const char* name;
    QString text;
  };
  // In the text of breaks only, CR LF counts as one cluster, so the positions checked are 0, 1, 3,
  // 5 and 6.
  const std::vector<Case> cases = {
      {"empty", QString()},
      {"final line feed", QStringLiteral("ab\n")},
      {"only breaks", QStringLiteral("\n\r\n\r\n\n")},
      {"generated", generatedText(1, false)},
      {"generated with long lines", generatedText(2, true)},
  };
  for (bool wraps : {true, false}) {
    view->setWrapsLines(wraps);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wraps ? ", wrapping" : ", not wrapping"));
      setText(c.text);
      checkRoundTrip();
    }
  }
}

TEST_F(TextViewMapping, StyledParagraphsMapBackToo) {
  auto indented = std::make_shared<platform::ParagraphStyle>();
  indented->headIndent = 24;
  indented->firstLineHeadIndent = 8;
  indented->paragraphSpacingBefore = 3;
  auto block = std::make_shared<platform::TextBlock>();
  block->setHeight(50);
  block->setPadding(4);
  auto fixed =
      std::make_shared<platform::ParagraphStyle>(std::vector<std::shared_ptr<platform::TextBlock>>{block});
  platform::AttributedString string(generatedText(5, false));
  // The ranges are cut by length, not at paragraph starts, so a style may begin or end inside a
  // paragraph. The last quarter keeps the default style.
  string.addAttribute(platform::AttributeKey::paragraphStyle(), platform::AttributeValue(indented),
                      TextRange{0, string.length() / 2});
  string.addAttribute(platform::AttributeKey::paragraphStyle(), platform::AttributeValue(fixed),
                      TextRange{string.length() / 2, string.length() / 4});
  view->textStorage()->setAttributedString(string);
  checkRoundTrip();
}

// Edits inside a long line lay out only the slices they touch; the mapping
// must hold as after a full layout.
TEST_F(TextViewMapping, EditsInsideALongLineKeepTheMapping) {
  for (bool wraps : {true, false}) {
    SCOPED_TRACE(wraps ? "wrapping" : "not wrapping");
    view->setWrapsLines(wraps);
    setText(QStringLiteral("head\n") +
            QString(30000, QLatin1Char('a')).replace(QLatin1Char('a'), QStringLiteral("ab c")) +
            QStringLiteral("\ntail"));
    // The length of "head" and its line feed, which turns a column in the long line into a text
    // position.
    const qsizetype line = 5;
    struct Edit {
      const char* name;
      qsizetype location;  // within the long line
      qsizetype length;
      QString text;
    };
    // The edits build on each other, as the text is not reset between them, so their order
    // matters. By the last one the line has 124,005 characters. The deletion from 4000 to 9000
    // takes in both 4096 and 8192, and the combining mark at 8193 joins the character at 8192.
    const std::vector<Edit> edits = {
        {"typing in a slice", 100, 0, QStringLiteral("x")},
        {"at a slice boundary", 4096, 0, QStringLiteral("yy")},
        {"a combining mark after a boundary", 8193, 0, QStringLiteral("\u0301")},
        {"across two boundaries", 4000, 5000, QStringLiteral("z")},
        {"a long insertion", 20000, 0, QString(9000, QLatin1Char('q'))},
        {"near the end", 100000, 3, QString()},
    };
    for (const Edit& edit : edits) {
      SCOPED_TRACE(edit.name);
      view->caretRect(line + edit.location);  // the paragraph laid out before the edit
      view->textStorage()->replaceCharacters(TextRange{line + edit.location, edit.length}, edit.text);
      checkRoundTrip();
      std::vector<TextRange> fragments;
      view->enumerateLineFragments(
          view->paragraphs().range(1),
          [&](QRectF, QRectF, TextRange characters, bool&) { fragments.push_back(characters); });
      // Fragments taken from newly laid out slices must meet those kept from before, and the last
      // must reach the paragraph's end.
      for (size_t i = 1; i < fragments.size(); ++i) ASSERT_EQ(fragments[i].location, fragments[i - 1].end());
      ASSERT_EQ(fragments.back().end(), view->paragraphs().range(1).end());
    }
  }
}

TEST_F(TextViewMapping, CopyGivesTheStoragesCharacters) {
  setText(generatedText(3, true));
  QRandomGenerator random(4);
  // Picking the ends from cluster boundaries keeps a selection from cutting through a character
  // and its combining marks.
  const std::vector<qsizetype> boundaries = positions();
  for (int i = 0; i < 40; ++i) {
    qsizetype a = boundaries[size_t(random.bounded(int(boundaries.size())))];
    qsizetype b = boundaries[size_t(random.bounded(int(boundaries.size())))];
    if (a > b) std::swap(a, b);
    view->setSelectedRange(TextRange{a, b - a});
    // Cleared so that text left from the round before cannot pass for this one's.
    QGuiApplication::clipboard()->clear();
    view->copy();
    // An empty selection is still copied, but what the clipboard then holds is not checked.
    if (a == b) continue;
    ASSERT_EQ(QGuiApplication::clipboard()->text(), text().mid(a, b - a)) << a << ".." << b;
  }
  view->selectAll();
  view->copy();
  // Covers the stretches of the long lines that the thinned positions leave out, and requires
  // carriage returns and U+2028 to come through unchanged.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text());
}

}  // namespace
