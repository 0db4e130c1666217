#pragma once

#include "platform/AttributeValue.h"

#include <QFont>

namespace platform::ui {
class TextStorage;
}

namespace vantry {

// The indent refresh of one paragraph-style run: for an
// IndentedParagraphStyle (of any subclass), the same style with its indents
// at IndentedParagraphStyle::indentWidth() now; nothing for any other value.
platform::AttributeValue reindentedParagraphStyle(const platform::AttributeValue& value);

// Switches the whole of `storage` to the diff font `font`: every run that
// has a font takes `font` (runs without one keep none), and every indented
// paragraph style is refreshed for the font manager's current diff font.
// A style object shared by several runs is replaced by one new object, so
// that they still share it. One batched edit.
void applyDiffFont(platform::ui::TextStorage& storage, const QFont& font);

}  // namespace vantry
