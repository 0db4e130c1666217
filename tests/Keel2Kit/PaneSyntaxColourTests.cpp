/*
 * Checks character by character that a pane shows the colour and font that the highlighter's
 * tokens and the theme call for. The test puts each sample text in a pane, lets the pane colour
 * it, then asks the highlight service for tokens of the same shown text by a separate request.
 * From those tokens and the theme it builds one expected look per character and compares it with
 * the attributes in the pane's text. Token ranges, expected looks and attributes share one index,
 * the position in the QString.
 */
#include "tests/Keel2Kit/PaneFixture.h"

#include "GitKit/difftext/HighlightRequester.h"
#include "Keel2Kit/compare/ComparePaneStyle.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <QSignalSpy>

#include <chrono>
#include <future>
#include <set>

using namespace vantry;
using namespace vantry::test;

namespace {

// The service's own answer for `text` lexed by `filename`, asked for apart
// from any pane.
std::optional<std::vector<TokenAndRange>> serviceTokens(const QString& text, const QString& filename) {
  // Declared before the requester, whose callback refers to it, so it is destroyed after the
  // requester. It takes one answer: a second set_value would throw.
  std::promise<std::vector<TokenAndRange>> answered;
  HighlightRequester requester(
      [&answered](const HighlightReply& reply) { answered.set_value(reply.runs()); });
  std::future<std::vector<TokenAndRange>> tokens = answered.get_future();
  requester.requestTokens(text, std::nullopt, filename);
  // Blocks this thread without running its event loop, so the reply has to come on another thread.
  // An empty optional means no answer within 30 seconds, which differs from an answer without
  // tokens.
  if (tokens.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  return tokens.get();
}

// What a character shows: its colour, and whether its font is bold or italic.
struct Look {
  QColor colour;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const Look&, const Look&) = default;
};

// Lets a failed ASSERT_EQ print both looks readably. The colour includes alpha, so looks that
// differ only in opacity print differently.
std::ostream& operator<<(std::ostream& out, const Look& look) {
  return out << look.colour.name(QColor::HexArgb).toStdString() << (look.bold ? " bold" : "")
             << (look.italic ? " italic" : "");
}

// Every character's look from the tokens and the theme alone: the theme's
// text colour, and inside a token the first colour of its styles and the
// font its styles ask for.
std::vector<Look> expectedLooks(qsizetype length, const std::vector<TokenAndRange>& tokens,
                                const Theme& theme) {
  const QColor plain =
      theme.foreground().value_or(platform::ui::SystemColors::color(platform::ui::SystemColor::text, false));
  std::vector<Look> looks(size_t(length), Look{plain});
  for (const TokenAndRange& token : tokens) {
    Look look{plain};
    std::optional<QColor> colour;
    // Bold and italic add up over the attributes while the first colour wins: bold red followed by
    // italic blue gives bold italic red. Without any colour the token keeps the plain one.
    for (const ThemeAttribute& attribute : theme.attributes(token.token)) {
      look.bold = look.bold || attribute.isBold();
      look.italic = look.italic || attribute.isItalic();
      if (!colour) colour = attribute.colourValue();
    }
    if (colour) look.colour = *colour;
    // A token at 4 of length 3 sets entries 4, 5 and 6. Where tokens overlap, the later one
    // replaces the whole look. Ranges must lie within `length`, as the index is unchecked.
    for (qint64 at = token.startIndex; at < token.startIndex + token.length; ++at) looks[size_t(at)] = look;
  }
  return looks;
}

struct Sample {
  const char* name;
  QString filename;
  QString text;
};

const std::vector<Sample>& samples() {
  // The emoji take two QString positions each, so offsets counted in whole code points would be
  // one short for everything after them.
  static const std::vector<Sample> cases{
      {"python", QStringLiteral("shapes.py"),
       QStringLiteral("#!/usr/bin/env python3\n"
                      "\"\"\"Shapes and their areas.\"\"\"\n"
                      "import math\n\n"
                      "@dataclass\n"
                      "class Circle(Shape):\n"
                      "    radius: float = 1.0  # in m\u00e9tres\n\n"
                      "    def area(self) -> float:\n"
                      "        return math.pi * self.radius ** 2\n\n"
                      "print(f\"{Circle().area():.2f} \U0001F600\", None, True)\n")},
      {"c++", QStringLiteral("buffer.cpp"),
       QStringLiteral("#include <vector>\n"
                      "// A ring of bytes \u2014 \U0001F4BE\n"
                      "namespace ring {\n"
                      "template <class T>\n"
                      "struct Buffer : public Base {\n"
                      "  static constexpr int kSize = 0x40;\n"
                      "  std::vector<T> items;\n"
                      "  /* the next slot */ size_t next = 0u;\n"
                      "  bool push(const T& item) {\n"
                      "    if (items.size() >= kSize) return false;\n"
                      "    items.push_back(item); return true; // 'ok'\n"
                      "  }\n"
                      "};\n"
                      "}  // namespace ring\n")},
      {"javascript", QStringLiteral("totals.js"),
       QStringLiteral("'use strict';\n"
                      "/** Sums the rows. */\n"
                      "export async function total(rows, { scale = 1.5 } = {}) {\n"
                      "  const re = /^[a-z]+$/i;\n"
                      "  let sum = 0;\n"
                      "  for (const row of rows) {\n"
                      "    if (re.test(row.name) && row.value !== null) sum += row.value * scale;\n"
                      "  }\n"
                      "  return `${sum} \u20ac \U0001F9EE`;\n"
                      "}\n")},
  };
  return cases;
}

}  // namespace

// The colour a pane shows at each character is the one the service's
// tokens and the theme give it, whatever form the pane keeps them in.
TEST_F(PaneTest, EveryCharacterShowsTheColourItsTokenAndTheThemeGive) {
  const Theme* theme = ThemeManager::shared().theme(false);
  ASSERT_TRUE(theme);
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    makePane(sample.text, sample.text + QStringLiteral("extra\n"), false);
    controller->setSyntaxStyler(comparePaneSyntaxStyler(ThemeManager::shared(), [] { return false; }));
    controller->setHighlightFilename(sample.filename);
    // The spy has to exist before the change is announced. Its wait() counts only signals that
    // arrive while it runs, so the tokens must be applied from the event loop, not during the
    // emit.
    QSignalSpy applied(controller.get(), &MergeToolTextViewController::tokensApplied);
    Q_EMIT view->textDidChange();
    ASSERT_TRUE(applied.wait(30000));

    // The pane's text is the sample with a placeholder line where the
    // other side has one of its own.
    const platform::AttributedString& shown = text();
    const std::optional<std::vector<TokenAndRange>> tokens = serviceTokens(shown.string(), sample.filename);
    ASSERT_TRUE(tokens);
    // With no tokens every expected look would be plain, and a pane that coloured nothing could
    // pass.
    ASSERT_GT(tokens->size(), 20u);
    const std::vector<Look> expected = expectedLooks(shown.length(), *tokens, *theme);
    std::set<QRgb> colours;
    for (qsizetype at = 0; at < shown.length(); ++at) {
      const auto colour = shown.attribute(platform::ui::foregroundColorAttribute(), at).as<QColor>();
      const auto font = shown.attribute(platform::ui::fontAttribute(), at).as<QFont>();
      ASSERT_TRUE(colour) << "at " << at;
      ASSERT_TRUE(font) << "at " << at;
      const Look look{*colour, font->bold(), font->italic()};
      ASSERT_EQ(look, expected[size_t(at)])
          << "at " << at << " (" << shown.string().mid(at, 1).toStdString() << ")";
      colours.insert(colour->rgba());
    }
    // Counts colours actually shown, since many tokens in one or two colours would prove little.
    EXPECT_GE(colours.size(), 3u) << "the sample shows too few kinds of token";
  }
}
