#pragma once

#include <QFont>

class QWidget;

namespace vantry {

// The measures and fonts the commit summary card and the full commit view
// share, in points.
namespace summaryCard {

// The avatar column, and the column of row titles, so that names, ids and
// chips start at the same distance from the leading edge.
inline constexpr int kAvatarColumnWidth = 50;

// The widget's font in bold (the headline font).
QFont headlineFont(const QWidget* widget);
// A size below the widget's font: the callout font.
QFont calloutFont(const QWidget* widget);
// The fixed-pitch font of the object ids, a little below the widget's font.
QFont idFont(const QWidget* widget);
// Sets the widget's text colour to a named label colour.
void setSecondaryText(QWidget* widget);
void setTertiaryText(QWidget* widget);

}  // namespace summaryCard

}  // namespace vantry
