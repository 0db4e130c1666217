#pragma once

#include "platform/AttributeKey.h"

namespace platform::ui {

// The attribute keys a text view draws: a QFont, and QColors for the glyphs
// and the background behind them. Other keys are the application's own.
AttributeKey fontAttribute();
AttributeKey foregroundColorAttribute();
AttributeKey backgroundColorAttribute();

}  // namespace platform::ui
