#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantry {

// How a references row fits its chips into the width it is given: chips that
// fit are drawn whole, the last drawn one may be cut short, and the rest fold
// into one "…" chip whose tooltip names them. Widths in points.
class ReferencesLayout {
 public:
  // The room kept for the overflow chip at the trailing edge.
  static constexpr double kOverflowLabelWidth = 21;
  // Less room than this from a position's start draws no chip of its own.
  static constexpr double kFullLabelRoom = 2.5 * kOverflowLabelWidth;

  struct Placement {
    double minX = 0;  // where the position starts
    double maxX = 0;  // where its measured chip ends
    bool showsFullLabel = false;
    bool showsOverflowLabel = false;
    // The titles the overflow chip names, one a line; empty without it.
    QString overflowHelp;
    // The room the visible part has: never more than to the trailing edge.
    double visibleWidth = 0;
  };

  // `measuredWidths` are the positions' chips at their natural width with
  // their outer margins, in row order; `titles` the matching titles;
  // `width` what the row is given.
  static QList<Placement> place(const QStringList& titles, const QList<double>& measuredWidths, double width);
};

}  // namespace vantry
