#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vantry {

// How the interface names and marks a kind of change: a short word, a
// symbol and its colour. One table for every list, card and menu.
class DeltaTypeStyle {
 public:
  // "Added", "Type Changed", ...; also the tooltip of the symbol.
  static QString shortLabel(DeltaType type);
  // None for the kinds drawn without a symbol (unmodified, modified,
  // ignored, conflicted: the last has its own triangle).
  static std::optional<QString> symbolName(DeltaType type);
  // In the current appearance; clear for the kinds without a colour.
  static QColor symbolColor(DeltaType type);
};

}  // namespace vantry
