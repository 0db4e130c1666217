/*
 * Checks the path from a token's kind to the look of the text. Compiled themes turn a token into
 * style attributes, a MetaTheme and the darkness choose the theme, and ThemeManager holds that
 * choice and stores it in the defaults. applyTokens() then records the kinds in a TextStorage and
 * styles them, while applyTheme() restyles the text later from the recorded kinds. The managers
 * built here use defaults in a temporary folder, but the diff font comes from the shared
 * FontManager.
 */
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextStorage.h"
#include "themes/CompiledTheme.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"
#include "tokens/HighlightReply.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace vantry;
using platform::TextRange;
using platform::ui::TextStorage;

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// The look a theme should give one token. The constructor is implicit so that table rows can be
// written in braces: {} is plain, {true} is bold and {false, true} is italic. An absent colour
// means that the theme names none, which differs from naming black.
struct Expected {
  Expected(bool b = false, bool i = false, std::optional<QColor> c = std::nullopt)
      : bold(b), italic(i), colour(c) {}
  bool bold;
  bool italic;
  std::optional<QColor> colour;
};

// Folds a token's attributes into one look before comparing: bold or italic counts if at least one
// attribute has it, and the first colour found wins over later ones. The order of the attributes
// therefore matters for colour only.
void expectStyles(const std::vector<ThemeAttribute>& attributes, const Expected& expected) {
  bool bold = false, italic = false;
  std::optional<QColor> colour;
  for (const ThemeAttribute& attribute : attributes) {
    bold = bold || attribute.isBold();
    italic = italic || attribute.isItalic();
    if (!colour) colour = attribute.colourValue();
  }
  EXPECT_EQ(bold, expected.bold);
  EXPECT_EQ(italic, expected.italic);
  EXPECT_EQ(colour, expected.colour);
}

TEST(CompiledThemeTest, TableRowsGiveEachThemeItsStyles) {
  const QColor white = rgb(255, 255, 255);
  struct Case {
    const char* name;
    Token token;
    Expected bw, bwDark, xcode, lightbulb;
  };
  // In every row bw and bwDark agree on bold and italic, and bwDark adds white just where the text
  // is bold. The string row, italic only, has no colour in either. Specific kinds need their own
  // rows because they can differ from their neighbours: in bw, keyword(any) is bold while
  // keyword(pseudo) and keyword(type) are plain.
  const std::vector<Case> cases = {
      {"keyword(any)",
       Token(Token::Keyword::any),
       {true},
       {true, false, white},
       {false, false, rgb(155, 35, 147)},
       {false, false, rgb(255, 173, 102)}},
      {"keyword(pseudo)",
       Token(Token::Keyword::pseudo),
       {},
       {},
       {false, false, rgb(155, 35, 147)},
       {false, false, rgb(255, 173, 102)}},
      {"keyword(type)",
       Token(Token::Keyword::type),
       {},
       {},
       {false, false, rgb(155, 35, 147)},
       {false, false, rgb(115, 208, 255)}},
      {"name(builtin(pseudo))",
       Token(Token::Name(Token::Name::Builtin::pseudo)),
       {},
       {},
       {false, false, rgb(91, 38, 154)},
       {false, false, rgb(92, 207, 230)}},
      {"name(function(magic))",
       Token(Token::Name(Token::Name::Function::magic)),
       {},
       {},
       {false, false, rgb(0, 0, 0)},
       {false, false, rgb(255, 209, 115)}},
      {"name(variable(global))", Token(Token::Name(Token::Name::Variable::global)), {}, {}, {}, {}},
      {"name(class)",
       Token(Token::Name(Token::Name::Case::class_)),
       {true},
       {true, false, white},
       {false, false, rgb(57, 0, 160)},
       {false, false, rgb(115, 208, 255)}},
      {"name(decorator)",
       Token(Token::Name(Token::Name::Case::decorator)),
       {},
       {},
       {},
       {true, true, rgb(126, 138, 161)}},
      {"comment(hashbang)",
       Token(Token::Comment::hashbang),
       {false, true},
       {false, true},
       {false, false, rgb(93, 108, 121)},
       {false, true, rgb(248, 143, 127)}},
      {"comment(preproc)",
       Token(Token::Comment::preproc),
       {},
       {},
       {false, false, rgb(99, 56, 32)},
       {true, false, rgb(255, 173, 102)}},
      {"generic(emphstrong)", Token(Token::Generic::emphstrong), {true, true}, {true, true, white}, {}, {}},
      {"generic(strong)", Token(Token::Generic::strong), {true}, {true, false, white}, {}, {true}},
      {"operator(word)",
       Token(Token::Operator::word),
       {true},
       {true, false, white},
       {false, false, rgb(0, 0, 0)},
       {false, false, rgb(255, 173, 102)}},
      {"literal",
       Token::literal(),
       {},
       {},
       {false, false, rgb(28, 1, 206)},
       {false, false, rgb(223, 191, 255)}},
      {"string",
       Token::string(),
       {false, true},
       {false, true},
       {false, false, rgb(196, 26, 22)},
       {false, false, rgb(213, 255, 128)}},
      {"punctuation", Token::punctuation(), {}, {}, {}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    expectStyles(CompiledTheme::bw().attributes(test.token), test.bw);
    expectStyles(CompiledTheme::bwDark().attributes(test.token), test.bwDark);
    expectStyles(CompiledTheme::xcode().attributes(test.token), test.xcode);
    expectStyles(CompiledTheme::lightbulb().attributes(test.token), test.lightbulb);
  }
}

TEST(CompiledThemeTest, TextColoursListEveryColourOnce) {
  const QColor darkLabel = platform::ui::SystemColors::color(platform::ui::SystemColor::label, true);
  struct Case {
    const CompiledTheme* theme;
    size_t count;
    // Colours that must be among those listed; the full number is checked by count alone.
    std::vector<QColor> holds;
  };
  // bwDark gives white to several kinds but counts it once, and its default label colour makes the
  // second entry. A list with repeats would miss the exact count.
  const std::vector<Case> cases = {
      {&CompiledTheme::bw(), 0, {}},
      {&CompiledTheme::bwDark(), 2, {darkLabel, rgb(255, 255, 255)}},
      {&CompiledTheme::xcode(), 9, {rgb(0, 0, 0), rgb(93, 108, 121), rgb(131, 108, 40)}},
      {&CompiledTheme::lightbulb(), 9, {rgb(126, 138, 161), rgb(213, 255, 128), rgb(248, 143, 127)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.theme->name().toStdString());
    const std::vector<QColor> colours = test.theme->textColours();
    EXPECT_EQ(colours.size(), test.count);
    for (const QColor& colour : test.holds)
      EXPECT_NE(std::find(colours.begin(), colours.end(), colour), colours.end())
          << colour.name().toStdString();
  }
}

TEST(MetaThemeTest, ChoiceTableAndStoredValues) {
  struct Case {
    MetaTheme meta;
    const char* light;
    const char* dark;
  };
  for (const Case& test : std::vector<Case>{{MetaTheme::none, "", ""},
                                            {MetaTheme::monochrome, "bw", "bw (dark)"},
                                            {MetaTheme::default_, "Xcode", "lightbulb"}}) {
    SCOPED_TRACE(rawValue(test.meta).toStdString());
    // A choice may have no theme, given as a null pointer. That becomes a null QString, which Qt
    // compares equal to the empty names in the table.
    auto nameOf = [](const Theme* theme) { return theme ? theme->name() : QString(); };
    EXPECT_EQ(nameOf(themeFor(test.meta, false)), QString::fromLatin1(test.light));
    EXPECT_EQ(nameOf(themeFor(test.meta, true)), QString::fromLatin1(test.dark));
  }
  EXPECT_EQ(CompiledTheme::bwDark().type(), ThemeType::dark);
  EXPECT_FALSE(CompiledTheme::xcode().foreground());

  QTemporaryDir folder;
  // The folder is declared first so that it is destroyed last, after the defaults that keep their
  // file in it.
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("d")));
  struct Stored {
    const char* raw;  // null: absent
    MetaTheme read;
  };
  // Stored names are matched with case, so "none" is a choice but "None" is not. An unknown or
  // absent value reads as default_, not as none.
  for (const Stored& test : std::vector<Stored>{{nullptr, MetaTheme::default_},
                                                {"monochrome", MetaTheme::monochrome},
                                                {"none", MetaTheme::none},
                                                {"None", MetaTheme::default_},
                                                {"bright", MetaTheme::default_}}) {
    SCOPED_TRACE(test.raw ? test.raw : "(absent)");
    if (test.raw)
      defaults.setValue(kMetaThemeDefaultsKey, QString::fromLatin1(test.raw));
    else
      defaults.remove(kMetaThemeDefaultsKey);
    // Builds a new manager after each write, so the choice has to come from the defaults and not
    // from an earlier row.
    EXPECT_EQ(ThemeManager(defaults).metaTheme(), test.read);
  }
  EXPECT_EQ(pickerName(MetaTheme::monochrome), QStringLiteral("Monochrome"));
}

TEST(ThemeManagerTest, EveryAssignmentIsAnnouncedAndStored) {
  QTemporaryDir folder;
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("d")));
  ThemeManager manager(defaults);
  QSignalSpy changed(&manager, &ThemeManager::metaThemeChanged);
  manager.setMetaTheme(MetaTheme::default_);  // the value it already holds
  manager.setMetaTheme(MetaTheme::none);
  // Both assignments count, the one that changed nothing included, so a listener may be called
  // with the value it already has.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(defaults.stringValue(kMetaThemeDefaultsKey), QStringLiteral("none"));
  manager.setMetaTheme(MetaTheme::monochrome);
  manager.setIsDark(true);
  // Compares addresses: the manager hands out the shared compiled theme, not a copy. Switching the
  // darkness changes the theme while the choice stays monochrome.
  EXPECT_EQ(manager.currentTheme(), &CompiledTheme::bwDark());
  manager.setIsDark(false);
  EXPECT_EQ(manager.currentTheme(), &CompiledTheme::bw());
}

// Gives each test a short line of code and a theme manager with its own defaults. The readers
// answer nullopt where a character lacks the attribute, which lets a test tell text that was never
// styled from text styled with the default values.
class TokenStylingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.setAttributedString(platform::AttributedString(QStringLiteral("int x = \"s\"; // c")));
  }

  std::optional<QFont> fontAt(qsizetype index) const {
    const auto font = storage.attributedString().attribute(platform::ui::fontAttribute(), index).as<QFont>();
    return font ? std::optional<QFont>(*font) : std::nullopt;
  }
  std::optional<QColor> colourAt(qsizetype index) const {
    const auto colour =
        storage.attributedString().attribute(platform::ui::foregroundColorAttribute(), index).as<QColor>();
    return colour ? std::optional<QColor>(*colour) : std::nullopt;
  }
  std::optional<Token> tokenAt(qsizetype index) const {
    const auto token = storage.attributedString().attribute(tokenAttribute(), index).as<Token>();
    return token ? std::optional<Token>(*token) : std::nullopt;
  }

  // The order of these members matters: the defaults need the folder's path and the manager needs
  // the defaults. Destruction runs the other way round.
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("d"))};
  ThemeManager themes{defaults};
  TextStorage storage;
  // Start and length of each run in the 17 characters of the text: "int" at 0 to 2, the string
  // with its quotes at 8 to 10, the semicolon at 11 and the comment at 13 to 16. The characters
  // between them carry no kind.
  const std::vector<TokenAndRange> tokens = {{Token(Token::Keyword::type), 0, 3},
                                             {Token::string(), 8, 3},
                                             {Token::punctuation(), 11, 1},
                                             {Token(Token::Comment::single), 13, 4}};
};

TEST_F(TokenStylingTest, AppearanceAndMetaThemeChooseTheColours) {
  struct Case {
    const char* name;
    MetaTheme meta;
    bool dark;
    QColor keywordColour;
    bool keywordBold;
    bool stringItalic;
  };
  // Without a theme colour: the system's text colour in the darkness asked for.
  const QColor lightText = platform::ui::SystemColors::color(platform::ui::SystemColor::text, false);
  const QColor darkText = platform::ui::SystemColors::color(platform::ui::SystemColor::text, true);
  const QColor label = platform::ui::SystemColors::color(platform::ui::SystemColor::label, true);
  // bw has no style for keyword(type), so the monochrome row expects the system's text colour and
  // no bold, but an italic string. The last row follows it on the same storage, so it also shows
  // that the italic goes away when the theme no longer asks for it.
  const std::vector<Case> cases = {
      {"default, light", MetaTheme::default_, false, rgb(155, 35, 147), false, false},
      {"default, dark", MetaTheme::default_, true, rgb(115, 208, 255), false, false},
      {"monochrome, light", MetaTheme::monochrome, false, lightText, false, true},
      {"none", MetaTheme::none, true, darkText, false, false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    themes.setMetaTheme(test.meta);
    themes.setIsDark(test.dark);
    applyTokens(storage, tokens, 0, themes);
    EXPECT_EQ(colourAt(0), test.keywordColour);
    EXPECT_EQ(fontAt(0)->bold(), test.keywordBold);
    EXPECT_EQ(fontAt(9)->italic(), test.stringItalic);
    EXPECT_EQ(fontAt(11), FontManager::font());  // punctuation keeps the diff font
    EXPECT_EQ(tokenAt(9), Token::string());      // kinds stay for the next theme
  }
  themes.setMetaTheme(MetaTheme::monochrome);
  themes.setIsDark(true);
  // Replacing the text also drops the attributes of the earlier rows. In "class x" only characters
  // 0 to 4 get a kind.
  storage.setAttributedString(platform::AttributedString(QStringLiteral("class x")));
  applyTokens(storage, {{Token(Token::Name(Token::Name::Case::class_)), 0, 5}}, 0, themes);
  EXPECT_EQ(colourAt(0), rgb(255, 255, 255));
  EXPECT_TRUE(fontAt(0)->bold());
  // No tokens are passed here: the white of "class" must come from the kind recorded in the
  // storage. The "x" at 6 has no kind and takes the theme's default.
  applyTheme(storage, themes);
  EXPECT_EQ(colourAt(0), rgb(255, 255, 255));
  EXPECT_EQ(colourAt(6), label);  // the theme's own default colour
}

TEST_F(TokenStylingTest, ARunOutsideTheTextEndsTheWork) {
  struct Case {
    const char* name;
    std::vector<TokenAndRange> runs;
    qsizetype offset;
    std::vector<bool> applied;  // at 0, 8, 13
  };
  // In the first row 8 + 100 passes the end of the 17 characters, so that run and the valid one
  // after it are both dropped, while the run before it stays. A negative start ends the work in
  // the same way. With offset 8, starts 0 and 5 land on 8 and 13.
  const std::vector<Case> cases = {
      {"second runs past the end",
       {{Token::literal(), 0, 1}, {Token::literal(), 8, 100}, {Token::literal(), 13, 1}},
       0,
       {true, false, false}},
      {"negative start", {{Token::literal(), -3, 1}, {Token::literal(), 13, 1}}, 0, {false, false, false}},
      {"offset shifts every run",
       {{Token::literal(), 0, 1}, {Token::literal(), 5, 1}},
       8,
       {false, true, true}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Starts from bare text each time, since kinds left by the previous row would look like
    // applied runs.
    storage.setAttributedString(platform::AttributedString(QStringLiteral("int x = \"s\"; // c")));
    applyTokens(storage, test.runs, test.offset, themes);
    EXPECT_EQ(tokenAt(0).has_value(), test.applied[0]);
    EXPECT_EQ(tokenAt(8).has_value(), test.applied[1]);
    EXPECT_EQ(tokenAt(13).has_value(), test.applied[2]);
  }
}

TEST_F(TokenStylingTest, RestyleReportsFontsThatWereNotTheDiffFont) {
  // The range begins inside the text but ends beyond it. It is refused whole, not cut to fit, so
  // the character at 5 gets no font.
  EXPECT_FALSE(restyleTokens(storage, TextRange{5, 100}, themes));  // past the end: nothing
  EXPECT_FALSE(fontAt(5));
  EXPECT_FALSE(applyTheme(storage, themes));  // no fonts yet
  EXPECT_FALSE(applyTheme(storage, themes));  // all in the diff font
  themes.setMetaTheme(MetaTheme::monochrome);
  themes.setIsDark(false);
  applyTokens(storage, tokens, 0, themes);
  // The answer tells which fonts the call found, not which it leaves. Bare text and text wholly in
  // the diff font both answer false; here the italic font set by applyTokens() makes it true.
  EXPECT_TRUE(applyTheme(storage, themes));  // the italic string run
  TextStorage empty;
  EXPECT_FALSE(applyTheme(empty, themes));
}

// A lexer's many runs go on in batches, straight from a reply's bytes or
// from a list, and the text looks as if each had gone on by itself.
TEST_F(TokenStylingTest, ManyRunsLookAsIfAppliedOneByOne) {
  themes.setMetaTheme(MetaTheme::default_);
  const std::vector<Token> kinds = {Token(Token::Keyword::type),
                                    Token::string(),
                                    Token::punctuation(),
                                    Token(Token::Comment::single),
                                    Token(Token::Name(Token::Name::Case::class_)),
                                    Token(Token::Name(Token::Name::Function::magic))};
  // The fixed seed gives the same runs each time, so a failure can be repeated. The engine's
  // output is set by the C++ standard, and taking remainders avoids the distributions, whose
  // results differ between libraries.
  std::mt19937 random(20261228);
  const QString text(200'000, QLatin1Char('x'));
  std::vector<TokenAndRange> runs;
  // One round moves at most 2 + 6 = 8 characters, so stopping 20 before the end keeps every run
  // made here inside the text.
  for (qint64 at = 0; at < text.size() - 20;) {
    at += random() % 3;  // runs may touch, or leave characters without a kind
    const qint64 length = 1 + random() % 6;
    runs.push_back({kinds[random() % kinds.size()], at, length});
    at += length;
  }
  // A few out of order at the end, over earlier ones, then one past the end
  // and one that would fit after it.
  for (int i = 0; i < 20; ++i) runs.push_back({kinds[random() % kinds.size()], qint64(random() % 1000), 7});
  // 10 + 200,000 passes the end, so this run ends the work. The next one would fit, but must leave
  // no trace.
  runs.push_back({Token::string(), 10, qint64(text.size())});
  runs.push_back({Token::string(), 0, 5});
  // Guards the size of the test: a round moves about 4.5 characters on average, which makes some
  // 44,000 runs.
  ASSERT_GT(runs.size(), 40'000u);

  TextStorage oneByOne;
  oneByOne.setAttributedString(platform::AttributedString(text));
  for (const TokenAndRange& run : runs) {
    // Each call here sees a single run and cannot stop the later ones, so the loop itself has to
    // end at the first run past the end, as one call with the whole list does.
    if (run.startIndex + run.length > text.size()) break;
    applyTokens(oneByOne, std::vector<TokenAndRange>{run}, 0, themes);
  }
  TextStorage fromList;
  fromList.setAttributedString(platform::AttributedString(text));
  // The 20 late runs lie over characters that already have a kind, and in the reference the later
  // call wins. Batching must keep the order of the list to end up with the same text.
  applyTokens(fromList, runs, 0, themes);
  TextStorage fromReply;
  fromReply.setAttributedString(platform::AttributedString(text));
  applyTokens(fromReply, HighlightReply({QStringLiteral("r"), {QStringLiteral("Fake"), runs}}), 0, themes);
  EXPECT_TRUE(fromList.attributedString() == oneByOne.attributedString());
  EXPECT_TRUE(fromReply.attributedString() == oneByOne.attributedString());
  // Three texts without a single kind would be equal as well, so this makes sure that the runs
  // were really applied.
  EXPECT_FALSE(oneByOne.attributedString().attribute(tokenAttribute(), 5).isNull());
}

}  // namespace
