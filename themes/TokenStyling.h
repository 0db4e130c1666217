#pragma once

#include "platform/AttributeKey.h"
#include "platform/TextRange.h"
#include "tokens/HighlightReply.h"
#include "tokens/TokenAndRange.h"

#include <optional>
#include <vector>

namespace platform::ui {
class TextStorage;
}

namespace vantry {

class ThemeManager;

// The key under which a run of highlighted text keeps its Token.
platform::AttributeKey tokenAttribute();

// Each styles in the theme `themes` chooses for `dark`: the darkness of the
// view the text is in, when it has one of its own (none: the manager's).

// Writes the token kinds of `tokens`, each shifted by `offset` (UTF-16), and
// styles them. The first run that does not lie inside the text ends the
// work: later runs are not applied even when they would fit.
void applyTokens(platform::ui::TextStorage& storage, const std::vector<TokenAndRange>& tokens,
                 qsizetype offset, const ThemeManager& themes, std::optional<bool> dark = std::nullopt);
// The same for the runs of `reply`, read from its bytes as they go on.
void applyTokens(platform::ui::TextStorage& storage, const HighlightReply& reply, qsizetype offset,
                 const ThemeManager& themes, std::optional<bool> dark = std::nullopt);

// Gives `range` the diff font, the theme's default colour and the current
// theme's token styles; a range outside the text changes nothing. Answers
// whether the range held a font other than the diff font before (so that
// the text has to be laid out anew rather than only repainted).
bool restyleTokens(platform::ui::TextStorage& storage, platform::TextRange range, const ThemeManager& themes,
                   std::optional<bool> dark = std::nullopt);

// restyleTokens over the whole text.
bool applyTheme(platform::ui::TextStorage& storage, const ThemeManager& themes,
                std::optional<bool> dark = std::nullopt);

}  // namespace vantry
