#include "themes/TokenStyling.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextStorage.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QColor>
#include <QFont>

namespace vantry {

namespace {

using platform::AttributeValue;
using platform::TextRange;

bool fits(const platform::ui::TextStorage& storage, qsizetype location, qsizetype length) {
  return location >= 0 && length >= 0 && location + length <= storage.length();
}

// The font and colour entries of one token's styles; either may be absent.
void addStyles(platform::ui::TextStorage& storage, const std::vector<ThemeAttribute>& attributes,
               TextRange range) {
  bool bold = false;
  bool italic = false;
  std::optional<QColor> colour;
  for (const ThemeAttribute& attribute : attributes) {
    bold = bold || attribute.isBold();
    italic = italic || attribute.isItalic();
    if (!colour) colour = attribute.colourValue();
  }
  if (bold && italic) {
    storage.addAttribute(platform::ui::fontAttribute(), AttributeValue::make(FontManager::boldItalicFont()),
                         range);
  } else if (italic) {
    storage.addAttribute(platform::ui::fontAttribute(), AttributeValue::make(FontManager::italicFont()),
                         range);
  } else if (bold) {
    storage.addAttribute(platform::ui::fontAttribute(), AttributeValue::make(FontManager::boldFont()), range);
  }
  if (colour)
    storage.addAttribute(platform::ui::foregroundColorAttribute(), AttributeValue::make(*colour), range);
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

}  // namespace

platform::AttributeKey tokenAttribute() {
  static const platform::AttributeKey key(QStringLiteral("com.quendar.gitkit.token"));
  return key;
}

void applyTokens(platform::ui::TextStorage& storage, const std::vector<TokenAndRange>& tokens,
                 qsizetype offset, const ThemeManager& themes, std::optional<bool> dark) {
  const Styling styling = currentStyling(themes, dark);
  storage.beginEditing();
  for (const TokenAndRange& run : tokens) {
    const qsizetype location = qsizetype(run.startIndex) + offset;
    const qsizetype length = qsizetype(run.length);
    if (!fits(storage, location, length)) break;
    const TextRange range{location, length};
    storage.addAttribute(tokenAttribute(), AttributeValue::make(run.token), range);
    styleText(storage, range, styling);
    if (styling.theme) addStyles(storage, styling.theme->attributes(run.token), range);
  }
  storage.endEditing();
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
  const Theme* theme = styling.theme;
  storage.beginEditing();
  styleText(storage, range, styling);
  if (theme) {
    // Collected first: the walk must not see the text change under it.
    std::vector<std::pair<Token, TextRange>> runs;
    storage.attributedString().enumerateAttribute(tokenAttribute(), range,
                                                  [&](const AttributeValue& value, TextRange run, bool&) {
                                                    if (const auto token = value.as<Token>())
                                                      runs.emplace_back(*token, run);
                                                  });
    for (const auto& [token, run] : runs) addStyles(storage, theme->attributes(token), run);
  }
  storage.endEditing();
  return fontsChanged;
}

bool applyTheme(platform::ui::TextStorage& storage, const ThemeManager& themes, std::optional<bool> dark) {
  return restyleTokens(storage, TextRange{0, storage.length()}, themes, dark);
}

}  // namespace vantry
