/*
 * Checks how two texts are compared word by word and how character positions map to UTF-16
 * offsets. The word tests feed pairs of texts to changedWordRanges, which returns one list of
 * ranges for the old text and one for the new, counted in characters as a reader sees them.
 * wordTokens is checked apart from that. GraphemeIndex and isGraphemeBoundary are held against
 * Qt's QTextBoundaryFinder, whose cuts over a whole text serve as the reference.
 */
#include "GitCore/diff/GraphemeIndex.h"
#include "GitCore/diff/WordRanges.h"
#include "tests/common/TestSupport.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;

namespace {

using vantry::test::S;

using Ranges = std::vector<CharacterRange>;

}  // namespace

// A range is a start and a length in characters. Where one side has nothing to mark, its range is
// empty but still holds the place: "a b" against "a" gives {1, 2} for the removed " b" and {1, 0}
// for the spot after "a".
TEST(WordRanges, ChangedRanges) {
  struct Case {
    const char* name;
    QString oldText;
    QString newText;
    bool ignoringLast;
    Ranges oldRanges;
    Ranges newRanges;
  };
  const std::vector<Case> cases = {
      {"one word", S("let x = 1"), S("let y = 1"), false, {{4, 1}}, {{4, 1}}},
      {"removal merges", S("a b"), S("a"), false, {{1, 2}}, {{1, 0}}},
      {"insertion merges", S("a"), S("a b"), false, {{1, 0}}, {{1, 2}}},
      {"identical", S("same text"), S("same text"), false, {}, {}},
      {"both empty", QString(), QString(), false, {}, {}},
      {"last character ignored", S("foo\n"), S("bar\n"), true, {{0, 3}}, {{0, 3}}},
      {"last character counted", S("foo."), S("foo!"), false, {{3, 1}}, {{3, 1}}},
      {"last character ignored hides it", S("foo."), S("foo!"), true, {}, {}},
      // Canonically equivalent spellings are the same character.
      {"canonical equivalence", S("caf\u00E9 ok"), S("cafe\u0301 no"), false, {{5, 2}}, {{5, 2}}},
      // Positions count characters: the emoji flag is one.
      {"grapheme positions",
       S("\U0001F1E9\U0001F1EA a"),
       S("\U0001F1E9\U0001F1EA b"),
       false,
       {{2, 1}},
       {{2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [oldRanges, newRanges] = changedWordRanges(c.oldText, c.newText, c.ignoringLast);
    EXPECT_EQ(oldRanges, c.oldRanges);
    EXPECT_EQ(newRanges, c.newRanges);
  }
}

TEST(WordRanges, LongTextsGetNoRanges) {
  // A text of exactly kMaxWordRangeCharacters is still compared; one character more on a side
  // leaves that side without ranges.
  const QString limit(kMaxWordRangeCharacters, QLatin1Char('a'));
  const QString over(kMaxWordRangeCharacters + 1, QLatin1Char('a'));
  EXPECT_TRUE(changedWordRanges(over, S("b"), false).first.empty());
  EXPECT_TRUE(changedWordRanges(S("b"), over, false).second.empty());
  EXPECT_FALSE(changedWordRanges(limit, S("b"), false).first.empty());
}

TEST(WordRanges, ManyTokensStayMinimal) {
  // Interleaved changes over thousands of tokens: each changed word is
  // marked alone, so the script found is minimal.
  QString oldText, newText;
  for (int i = 0; i < 2000; ++i) {
    oldText += (i % 7 == 0 ? S("x") : S("w")) + QLatin1Char(' ');
    newText += (i % 7 == 0 ? S("y") : S("w")) + QLatin1Char(' ');
  }
  const auto [oldRanges, newRanges] = changedWordRanges(oldText, newText, false);
  // i runs from 0 to 1999 and is a multiple of 7 at 0, 7, ... 1995, which makes 1995 / 7 + 1 = 286
  // changed words.
  EXPECT_EQ(oldRanges.size(), 286u);
  EXPECT_EQ(newRanges.size(), 286u);
  for (const auto& range : oldRanges) EXPECT_EQ(range.length, 1);
}

TEST(WordRanges, Tokens) {
  const auto texts = [](QStringView text) {
    std::vector<QString> result;
    for (QStringView token : wordTokens(text)) result.push_back(token.toString());
    return result;
  };
  EXPECT_EQ(texts(S("nai\u0308ve")), std::vector<QString>{S("nai\u0308ve")});
  // An underscore splits a word, while digits and combining marks stay inside it.
  EXPECT_EQ(texts(S("a_b")), (std::vector<QString>{S("a"), S("_"), S("b")}));
  EXPECT_EQ(texts(S("x2")), std::vector<QString>{S("x2")});
  // Two spaces are two tokens, yet CR LF stays one because it is a single character.
  EXPECT_EQ(texts(S("a  b\r\n")), (std::vector<QString>{S("a"), S(" "), S(" "), S("b"), S("\r\n")}));
  EXPECT_TRUE(wordTokens(QString()).empty());
}

TEST(WordRanges, GraphemeIndexMapsToUtf16) {
  // Four characters in seven UTF-16 units: e with its accent at 0, x at 2, CR LF at 3 and the
  // emoji's surrogate pair at 5.
  const QString text = S("e\u0301x\r\n\U0001F600");
  const GraphemeIndex index(text);
  EXPECT_EQ(index.count(), 4);
  EXPECT_EQ(index.utf16Offset(1), 2);
  EXPECT_EQ(index.utf16Offset(3), 5);
  EXPECT_EQ(index.utf16Offset(4), text.size());
  EXPECT_EQ(index.utf16Length(3, 1), 2);
  // An offset inside a character maps to that character, and the end of the text maps to the
  // count.
  EXPECT_EQ(index.characterIndex(1), 0);
  EXPECT_EQ(index.characterIndex(text.size()), 4);
  EXPECT_EQ(GraphemeIndex(QString()).count(), 0);
}

// The quick paths (text below U+0300, one line around a position) must cut
// exactly where a finder over the whole text does.
TEST(WordRanges, GraphemeBoundariesAgreeWithTheWholeTextFinder) {
  const std::vector<QString> texts = {
      S("plain ascii\nline two\n"),
      S("a\r\nb\r\rc\n\r\n"),
      S("caf\u00e9 na\u00efve \u00ff\n"),
      S("e\u0301x\ny\u0308\u0301\n"),
      S("\U0001F1E9\U0001F1EA\U0001F1EB\n\U0001F469\u200D\U0001F4BB end"),
      S("\u1100\u1161\u11A8 \u0600x\n"),
      S("<<<<<<<\u0301\n=======\n"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> expected{0};
    // The finder starts at 0 and does not report it, so 0 is put in beforehand. It returns -1 past
    // the end, which stops the loop.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
      expected.push_back(next);
    const GraphemeIndex index(text);
    std::vector<qsizetype> offsets;
    // k reaches count() itself, whose offset is the end of the text, so there is one offset more
    // than there are characters.
    for (qsizetype k = 0; k <= index.count(); ++k) offsets.push_back(index.utf16Offset(k));
    EXPECT_EQ(offsets, expected);
    for (qsizetype position = 0; position <= text.size(); ++position) {
      const bool boundary = std::find(expected.begin(), expected.end(), position) != expected.end();
      EXPECT_EQ(isGraphemeBoundary(text, position), boundary) << "at " << position;
      // The last boundary at or before position starts the character holding it. In "a\r\nb" the
      // boundaries are 0, 1, 3 and 4, so position 2 gives 2 - 1 = 1, the CR LF.
      const qsizetype holding =
          std::upper_bound(expected.begin(), expected.end(), position) - expected.begin() - 1;
      EXPECT_EQ(index.characterIndex(position), std::min<qsizetype>(holding, index.count()))
          << "at " << position;
    }
  }
}
