#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

namespace vantry {

// The text styles and symbols of the conflict list, its rows and the
// Workspace row. Text styles are made from the application font, which plays
// the platform's 13-point body style; sizes keep the platform's ratios.
enum class ConflictListTextStyle { largeTitle, title, title2, title3, headline, body, callout };

QFont conflictListFont(ConflictListTextStyle style);
// The application font at `points` with `weight`.
QFont conflictListFont(double points, QFont::Weight weight);

// A named symbol (Icons) `pixels` high in `colour`, drawn for a screen of
// `devicePixelRatio` device pixels a pixel so that it stays sharp at any
// scale; a null pixmap for a symbol that is not known.
QPixmap conflictListSymbolPixmap(const QString& symbol, int pixels, const QColor& colour,
                                 qreal devicePixelRatio);

}  // namespace vantry
