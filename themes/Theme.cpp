/*
 * Gives an attribute's colour, or none when it holds a face.
 */
#include "themes/Theme.h"

namespace vantry {

std::optional<QColor> ThemeAttribute::colourValue() const {
  if (const QColor* value = std::get_if<QColor>(&m_value)) return *value;
  return std::nullopt;
}

}  // namespace vantry
