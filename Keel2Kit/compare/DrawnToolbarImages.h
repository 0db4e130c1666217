#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>

namespace vantry::toolbarImages {

// Toolbar pictures composed from named symbols when they are drawn, each
// symbol filled with a label colour of the appearance in effect then, or
// all of them with the disabled colour when drawn in the disabled mode. Every
// drawing answers false, drawing nothing further, as soon as a symbol
// cannot be had. Rectangles are in the painter's coordinates, y downwards.
using Drawing = std::function<bool(QPainter& painter, const QRectF& rect)>;

enum class SymbolScale { none, small, medium, large };

// The side of a symbol drawn at `pointSize` and `scale`, in pixels.
qreal symbolSide(qreal pointSize, SymbolScale scale);

bool drawCenteredArrow(QPainter& painter, const QString& symbol, const QRectF& rect);
// The symbol ends at the centre line; the conflict mark begins there.
bool drawConflictArrow(QPainter& painter, const QString& symbol, const QRectF& rect);
// The symbol ends at the centre line; the file mark begins there.
bool drawArrowWithFileSymbol(QPainter& painter, const QString& symbol, const QRectF& rect);
bool drawArrowRight(QPainter& painter, bool withMenuIndicator, const QRectF& rect);
bool drawArrowLeft(QPainter& painter, bool withMenuIndicator, const QRectF& rect);
bool drawDoubleArrow(QPainter& painter, const QRectF& rect);

// A 42 by 40 picture that runs `drawing` each time it is painted.
QIcon makeDrawnToolbarImage(Drawing drawing);
// `image` as it is drawn for a disabled control, whatever mode it is asked for.
QIcon disabledToolbarImage(const QIcon& image);
QIcon navUpToolbarImage();
QIcon navDownToolbarImage();

inline constexpr QSize kToolbarImageSize{42, 40};

}  // namespace vantry::toolbarImages
