#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;

namespace vantry {

// The symbol of a kind of change as it stands beside a file name: the
// conflict triangle for conflicted files, the kind's symbol in its colour
// (the secondary colour on a highlighted row), nothing for unmodified,
// modified and ignored files.
class DeltaTypeImage {
 public:
  // The kind's symbol as an untinted mask at the application font's size,
  // made once per symbol for the process: added and untracked share one.
  // Null for the kinds without a symbol.
  static QPixmap image(DeltaType type);

  static bool drawsSymbol(DeltaType type);
  // The colour the symbol is drawn in.
  static QColor tint(DeltaType type, bool isHighlighted);
  // The tooltip of the symbol.
  static QString helpText(DeltaType type);
  // The square the symbol takes beside text of `font`; empty for the kinds
  // that draw nothing.
  static QSizeF size(DeltaType type, const QFont& font);
  static void paint(QPainter& painter, const QRectF& rect, DeltaType type, bool isHighlighted);
};

}  // namespace vantry
