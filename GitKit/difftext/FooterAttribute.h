#pragma once

#include "platform/AttributedString.h"

namespace vantry {

// Minimum line height of the separator between two deltas' texts, in points.
inline constexpr double kDeltaFooterHeight = 60;

// The marker value of the "footer" attribute: a separator between two
// deltas' texts. Carries nothing; each separator has its own.
class FooterAttribute {};

// A new separator: one newline with a paragraph style of minimum line height
// kDeltaFooterHeight and a new FooterAttribute. It belongs to no delta.
platform::AttributedString footerString();

}  // namespace vantry
