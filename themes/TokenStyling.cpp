#include "themes/TokenStyling.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextStorage.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QColor>
#include <QFont>

#include <unordered_map>

namespace vantry {

namespace {

using platform::AttributeValue;
using platform::TextRange;

bool fits(const platform::ui::TextStorage& storage, qsizetype location, qsizetype length) {
  return location >= 0 && length >= 0 && location + length <= storage.length();
}

// What every styled character gets before its token's own styles.
struct Styling {
  QFont diffFont;
  const Theme* theme;
  QColor foreground;
};

// Without a theme colour the text takes the system's, in the darkness the
// text views asked for, which need not be the application's.
QColor foregroundOf(const Theme* theme, const ThemeManager& themes, std::optional<bool> dark) {
  if (theme && theme->foreground()) return *theme->foreground();
  return platform::ui::SystemColors::color(platform::ui::SystemColor::text, themes.resolvedDarkness(dark));
}

Styling currentStyling(const ThemeManager& themes, std::optional<bool> dark) {
  const Theme* theme = themes.theme(dark);
  return {FontManager::font(), theme, foregroundOf(theme, themes, dark)};
}

void styleText(platform::ui::TextStorage& storage, TextRange range, const Styling& styling) {
  storage.addAttribute(platform::ui::fontAttribute(), AttributeValue::make(styling.diffFont), range);
  storage.addAttribute(platform::ui::foregroundColorAttribute(), AttributeValue::make(styling.foreground),
                       range);
}

// The attributes of each kind of token, made once and shared by all its
// runs: a highlighted text then holds one map per kind of token instead of
// a map and values of its own in every run.
class TokenLooks {
 public:
  explicit TokenLooks(const Styling& styling)
      : m_theme(styling.theme),
        m_diffFont(AttributeValue::make(styling.diffFont)),
        m_foreground(AttributeValue::make(styling.foreground)) {}

  // A token's run: the token, and its font and colour over the text's.
  const platform::Attributes& run(const Token& token) {
    auto found = m_runs.find(token);
    if (found != m_runs.end()) return found->second;
    platform::Attributes attributes = styles(token);
    if (!attributes.contains(platform::ui::fontAttribute()))
      attributes.set(platform::ui::fontAttribute(), m_diffFont);
    if (!attributes.contains(platform::ui::foregroundColorAttribute()))
      attributes.set(platform::ui::foregroundColorAttribute(), m_foreground);
    attributes.set(tokenAttribute(), AttributeValue::make(token));
    return m_runs.emplace(token, std::move(attributes)).first->second;
  }

  // The font and colour entries of the token's styles in the theme; either
  // may be absent.
  const platform::Attributes& styles(const Token& token) {
    auto found = m_styles.find(token);
    if (found != m_styles.end()) return found->second;
    platform::Attributes attributes;
    if (m_theme) {
      bool bold = false;
      bool italic = false;
      std::optional<QColor> colour;
      for (const ThemeAttribute& attribute : m_theme->attributes(token)) {
        bold = bold || attribute.isBold();
        italic = italic || attribute.isItalic();
        if (!colour) colour = attribute.colourValue();
      }
      if (bold && italic) {
        attributes.set(platform::ui::fontAttribute(), AttributeValue::make(FontManager::boldItalicFont()));
      } else if (italic) {
        attributes.set(platform::ui::fontAttribute(), AttributeValue::make(FontManager::italicFont()));
      } else if (bold) {
        attributes.set(platform::ui::fontAttribute(), AttributeValue::make(FontManager::boldFont()));
      }
      if (colour) attributes.set(platform::ui::foregroundColorAttribute(), AttributeValue::make(*colour));
    }
    return m_styles.emplace(token, std::move(attributes)).first->second;
  }

 private:
  const Theme* m_theme;
  AttributeValue m_diffFont;
  AttributeValue m_foreground;
  std::unordered_map<Token, platform::Attributes> m_runs;
  std::unordered_map<Token, platform::Attributes> m_styles;
};

// Runs go on this many at a time: gathered all at once, the list of a
// large file's runs took about as much memory as the text's runs.
constexpr std::size_t kRunsAtOnce = 16384;

// Writes and styles the runs `nextRun()` gives until it gives none. The
// runs in text order go on in batches; from the first that is not (a
// lexer's runs always are) the rest go on one by one, later ones over
// earlier ones.
template <class NextRun>
void applyRuns(platform::ui::TextStorage& storage, const NextRun& nextRun, qsizetype offset,
               const ThemeManager& themes, std::optional<bool> dark) {
  TokenLooks looks(currentStyling(themes, dark));
  std::vector<std::pair<TextRange, platform::Attributes>> runs;
  const auto flush = [&] {
    if (!runs.empty()) storage.addAttributes(runs);
    runs.clear();
  };
  storage.beginEditing();
  bool inOrder = true;
  for (qsizetype end = 0; const std::optional<TokenAndRange> token = nextRun();) {
    const qsizetype location = qsizetype(token->startIndex) + offset;
    const qsizetype length = qsizetype(token->length);
    if (!fits(storage, location, length)) break;
    if (inOrder && location < end) {
      inOrder = false;
      flush();
    }
    runs.emplace_back(TextRange{location, length}, looks.run(token->token));
    end = location + length;
    if (!inOrder || runs.size() == kRunsAtOnce) flush();
  }
  flush();
  storage.endEditing();
}

}  // namespace

platform::AttributeKey tokenAttribute() {
  static const platform::AttributeKey key(QStringLiteral("com.quendar.gitkit.token"));
  return key;
}

void applyTokens(platform::ui::TextStorage& storage, const std::vector<TokenAndRange>& tokens,
                 qsizetype offset, const ThemeManager& themes, std::optional<bool> dark) {
  auto token = tokens.begin();
  applyRuns(
      storage,
      [&]() -> std::optional<TokenAndRange> {
        if (token == tokens.end()) return std::nullopt;
        return *token++;
      },
      offset, themes, dark);
}

void applyTokens(platform::ui::TextStorage& storage, const HighlightReply& reply, qsizetype offset,
                 const ThemeManager& themes, std::optional<bool> dark) {
  HighlightReply::RunReader reader = reply.runReader();
  applyRuns(
      storage, [&] { return reader.next(); }, offset, themes, dark);
}

bool restyleTokens(platform::ui::TextStorage& storage, TextRange range, const ThemeManager& themes,
                   std::optional<bool> dark) {
  if (!fits(storage, range.location, range.length) || storage.length() == 0) return false;
  const QFont diffFont = FontManager::font();
  bool fontsChanged = false;
  storage.attributedString().enumerateAttribute(platform::ui::fontAttribute(), range,
                                                [&](const AttributeValue& value, TextRange, bool& stop) {
                                                  const auto font = value.as<QFont>();
                                                  if (font && !(*font == diffFont)) {
                                                    fontsChanged = true;
                                                    stop = true;
                                                  }
                                                });
  const Styling styling = currentStyling(themes, dark);
  storage.beginEditing();
  styleText(storage, range, styling);
  if (styling.theme) {
    TokenLooks looks(styling);
    // Collected first: the walk must not see the text change under it.
    std::vector<std::pair<TextRange, platform::Attributes>> runs;
    storage.attributedString().enumerateAttribute(tokenAttribute(), range,
                                                  [&](const AttributeValue& value, TextRange run, bool&) {
                                                    const auto token = value.as<Token>();
                                                    if (!token) return;
                                                    const platform::Attributes& styles = looks.styles(*token);
                                                    if (!styles.isEmpty()) runs.emplace_back(run, styles);
                                                  });
    storage.addAttributes(runs);
  }
  storage.endEditing();
  return fontsChanged;
}

bool applyTheme(platform::ui::TextStorage& storage, const ThemeManager& themes, std::optional<bool> dark) {
  return restyleTokens(storage, TextRange{0, storage.length()}, themes, dark);
}

}  // namespace vantry
