/*
 * Checks the model of the search field's text, in which attachment tokens of one U+FFFC character
 * each stand in front of the free text, and the geometry of the menu below the field. The first
 * tests edit that text, insert tokens and take them through an attributed string and back. Another
 * turns the tokens into the source and paths of a history search. The tests share no state: each
 * builds its own text with the two token helpers.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/ReferenceAttachment.h"
#include "GitKit/search/SearchFieldText.h"
#include "GitKit/search/SearchMenuPlacement.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

const QChar kToken = Attachment::kCharacter;

// The URL lies below /r while the shown path stays relative. The duplicate check further down
// builds its URL below the same /r, so that both attachments name one file.
std::shared_ptr<const Attachment> fileToken(const QString& path) {
  return FileAttachment::make(QUrl::fromLocalFile(QStringLiteral("/r/") + path), path);
}

std::shared_ptr<const Attachment> branchToken(const QString& name, bool remote = false) {
  return ReferenceAttachment::make(Branch(nullptr, name, remote));
}

}  // namespace

TEST(SearchFieldText, KeepsEveryTokenInFrontOfTheFreeText) {
  // Six characters: the tokens at 0 and 1, "read" at 2 to 5. Ranges are location and length in
  // this string, so {3, 2} covers "ea" and {6, 0} is the end.
  const QString twoTokens = QString(2, kToken) + QStringLiteral("read");
  struct Case {
    const char* name;
    platform::TextRange range;
    QString replacement;
    bool allowed;
  };
  // An edit passes when the tokens still come first afterwards. Replacing {1, 1} by "x" leaves one
  // token and "xread"; inserting "x" at 0 or 1 would put text ahead of a token. {5, 3} would end
  // at 8, past the six characters.
  const std::vector<Case> cases = {
      {"typing at the end", {6, 0}, QStringLiteral("s"), true},
      {"pasting into the free text", {3, 2}, QStringLiteral("xyz"), true},
      {"deleting the free text", {2, 4}, QString(), true},
      {"deleting a token", {1, 1}, QString(), true},
      {"deleting both tokens and some text", {0, 3}, QString(), true},
      {"replacing the last token by text", {1, 1}, QStringLiteral("x"), true},
      {"typing in front of a token", {0, 0}, QStringLiteral("x"), false},
      {"pasting between two tokens", {1, 0}, QStringLiteral("x"), false},
      {"a range past the end", {5, 3}, QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SearchFieldText::allowsChange(twoTokens, c.range, c.replacement), c.allowed);
    // Built anew for each case, since an allowed edit changes it.
    SearchFieldText text({fileToken(QStringLiteral("a.c")), fileToken(QStringLiteral("b.c"))},
                         QStringLiteral("read"));
    const QString before = text.string();
    EXPECT_EQ(text.replaceCharacters(c.range, c.replacement), c.allowed);
    if (c.allowed) {
      // A plain string edit is the model: {3, 2} with "xyz" turns "read" into "rxyzd".
      QString expected = before;
      expected.replace(c.range.location, c.range.length, c.replacement);
      EXPECT_EQ(text.string(), expected);
    } else {
      EXPECT_EQ(text.string(), before);
    }
  }
  // A pasted U+FFFC would be a token without a meaning.
  SearchFieldText text({}, QStringLiteral("a"));
  EXPECT_FALSE(text.replaceCharacters({0, 1}, QString(kToken)));
}

TEST(SearchFieldText, ATokenReplacesTheFreeTextOnceAndSurvivesTheAttributedString) {
  SearchFieldText text({branchToken(QStringLiteral("main"))}, QStringLiteral("rea"));
  EXPECT_TRUE(text.insertToken(fileToken(QStringLiteral("src/reader.c"))));
  EXPECT_EQ(text.freeText(), QString());
  EXPECT_EQ(text.tokens().size(), 2u);
  // The same file again, whatever path the row showed: nothing changes.
  text.replaceCharacters({2, 0}, QStringLiteral("x"));
  // The URL equals that of the token already held and only the shown path differs. The refused
  // insert must keep the "x", which a successful one would have cleared.
  EXPECT_FALSE(text.insertToken(FileAttachment::make(QUrl::fromLocalFile(QStringLiteral("/r/src/reader.c")),
                                                     QStringLiteral("reader.c"))));
  EXPECT_EQ(text.freeText(), QStringLiteral("x"));

  const platform::AttributedString stored = text.attributedString();
  EXPECT_EQ(stored.string(), QString(2, kToken) + QStringLiteral("x"));
  // Attributes belong to a token's own character: the file at 1 has its path as tool tip, the
  // branch at 0 has none.
  EXPECT_EQ(stored.attribute(Attachment::toolTipKey(), 1).as<QString>()->toStdString(), "src/reader.c");
  EXPECT_FALSE(stored.attribute(Attachment::toolTipKey(), 0));
  const SearchFieldText restored = SearchFieldText::fromAttributedString(stored);
  ASSERT_EQ(restored.tokens().size(), 2u);
  EXPECT_EQ(restored.tokens()[0], text.tokens()[0]);
  EXPECT_EQ(restored.tokens()[1], text.tokens()[1]);
  EXPECT_EQ(restored.freeText(), QStringLiteral("x"));

  // A U+FFFC without a token is dropped; the free text follows the last one.
  const SearchFieldText bare = SearchFieldText::fromAttributedString(
      platform::AttributedString(QStringLiteral("ab") + kToken + QStringLiteral("cd")));
  EXPECT_TRUE(bare.tokens().empty());
  EXPECT_EQ(bare.freeText(), QStringLiteral("cd"));
}

TEST(SearchFieldText, TheTokensRestrictTheHistory) {
  struct Case {
    const char* name;
    SearchFieldText::Tokens tokens;
    std::optional<Source> source;  // none: a plain text search
    QStringList paths;
  };
  const std::vector<Case> cases = {
      {"no token: the text search's results", {}, std::nullopt, {}},
      {"a file",
       {fileToken(QStringLiteral("src/a.c"))},
       Source::allBranchesAndTags(),
       {QStringLiteral("src/a.c")}},
      {"a remote branch and a file, in text order",
       {fileToken(QStringLiteral("b.c")), branchToken(QStringLiteral("origin/main"), true),
        fileToken(QStringLiteral("a.c"))},
       Source::referenceNames({QStringLiteral("origin/main")}),
       {QStringLiteral("b.c"), QStringLiteral("a.c")}},
      {"a branch alone",
       {branchToken(QStringLiteral("main"))},
       Source::referenceNames({QStringLiteral("main")}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectedSourceItem item = SearchFieldText(c.tokens, QStringLiteral("word")).sourceItem();
    const auto* search = std::get_if<SelectedSourceItem::Search>(&item.value());
    ASSERT_TRUE(search);
    ASSERT_EQ(bool(search->filter), bool(c.source));
    // Without a filter there is nothing to read below.
    if (!c.source) continue;
    EXPECT_EQ(search->filter->source(), *c.source);
    EXPECT_EQ(search->filter->paths(), c.paths);
  }
}

TEST(SearchMenuPlacement, HangsBelowTheFieldAndStaysAboveTheScreensBottom) {
  // These heights fit 23 points a row plus 4: 3 rows give 73 and 15 give 349. Sixteen would give
  // 372, but the height is held at 359.
  EXPECT_EQ(SearchMenuPlacement::contentHeight(3), 73);
  EXPECT_EQ(SearchMenuPlacement::contentHeight(15), 349);
  EXPECT_EQ(SearchMenuPlacement::contentHeight(16), 359);
  EXPECT_EQ(SearchMenuPlacement::contentHeight(40), 359);

  const QRect field(100, 50, 300, 28);
  const QRect screen(0, 0, 1600, 1000);
  // The frame is 6 points wider than the field on either side and starts 1 below it: 50 + 28 + 1 =
  // 79. Its height is the content's 73 plus 10.
  EXPECT_EQ(SearchMenuPlacement::frame(field, 3, screen), QRect(94, 79, 312, 83));

  // Near the bottom: the top stays, the bottom rises to 20 points above it.
  const QRect low(100, 900, 300, 28);
  const QRect frame = SearchMenuPlacement::frame(low, 16, screen);
  EXPECT_EQ(frame.top(), 929);
  // QRect::bottom() is top + height - 1, hence the + 1. Uncut, the menu would end at 929 + 369 =
  // 1298.
  EXPECT_EQ(frame.bottom() + 1, 980);
  // Off every screen, nothing is cut.
  EXPECT_EQ(SearchMenuPlacement::frame(low, 16, QRect()).height(), 369);
}
