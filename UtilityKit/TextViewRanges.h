#pragma once

#include "platform/TextRange.h"

#include <QRectF>

namespace platform::ui {
class TextView;
}

namespace vantry {

// The characters of the lines that a text view shows, or that lie in a
// rectangle of its document (whole line fragments, first to last touched).
platform::TextRange visibleCharacterRange(const platform::ui::TextView& view);
platform::TextRange characterRange(const platform::ui::TextView& view, const QRectF& documentRect);

}  // namespace vantry
