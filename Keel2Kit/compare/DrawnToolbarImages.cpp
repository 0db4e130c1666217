/*
 * Composes toolbar pictures from tinted symbols at paint time, so the font, the palette and the
 * disabled state are read afresh on each paint instead of being baked into a pixmap. An icon made
 * here holds a drawing function; its engine sets a file-wide disabled flag, runs the drawing and
 * puts the flag back, while the colour helpers consult the flag for every symbol. A second engine
 * wraps a finished icon and forces the disabled mode on it. The flag is plain shared state, so all
 * painting has to stay on one thread.
 */
#include "Keel2Kit/compare/DrawnToolbarImages.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QIconEngine>

#include <cmath>
#include <utility>

namespace vantry::toolbarImages {

using platform::ui::Icons;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

qreal systemFontSize() { return QApplication::font().pointSizeF(); }

bool isDark() { return platform::ui::Appearance::isDark(QApplication::palette()); }

// Set while a picture is drawn for a disabled control: its symbols all take
// the disabled colour then.
bool drawsDisabled = false;

// A colour that does not come from SystemColors, such as the conflict colour, has to pass through
// here too, or it would stay vivid in a disabled picture.
QColor ink(const QColor& enabled) {
  return drawsDisabled ? SystemColors::color(SystemColor::tertiaryLabel, isDark()) : enabled;
}

QColor colour(SystemColor name) { return ink(SystemColors::color(name, isDark())); }

// Draws `symbol` filled with `fill` into `target`; false when there is no
// such symbol.
bool drawSymbol(QPainter& painter, const QString& symbol, const QRectF& target, const QColor& fill) {
  const QIcon icon = Icons::icon(symbol);
  if (icon.isNull()) return false;
  Icons::drawTinted(painter, target, icon, fill);
  return true;
}

// The arrow that ends at the centre line, then `mark` beginning there.
bool drawArrowAndMark(QPainter& painter, const QString& symbol, const QRectF& rect, const QString& mark,
                      const QColor& markColour) {
  // With a 13 point font the arrow is 21 on a side (20.8 rounded) and the mark 17 (16.9 rounded);
  // each is centred vertically by its own size, so their middles line up.
  const qreal side = symbolSide(systemFontSize(), SymbolScale::large);
  if (!drawSymbol(painter, symbol,
                  QRectF(rect.center().x() - side, rect.top() + (rect.height() - side) * 0.5, side, side),
                  colour(SystemColor::label)))
    return false;
  const qreal markSide = symbolSide(systemFontSize(), SymbolScale::medium);
  return drawSymbol(
      painter, mark,
      QRectF(rect.center().x(), rect.top() + (rect.height() - markSide) * 0.5, markSide, markSide),
      markColour);
}

bool drawSideArrow(QPainter& painter, const QString& symbol, bool right, bool withMenuIndicator,
                   const QRectF& rect) {
  const qreal side = symbolSide(systemFontSize() + 2, SymbolScale::large);
  // Centred, leaning towards the other segment; the menu's chevron takes
  // the outer edge.
  const qreal lean = withMenuIndicator ? 3 : 1;
  // In a rectangle 42 wide with a 13 point font the side is 24 (15 * 1.6), so without a menu a
  // right arrow starts at 9 + 1 = 10 and a left one at 9 - 1 = 8.
  const qreal x = rect.left() + (rect.width() - side) * 0.5 + (right ? lean : -lean);
  // One pixel above the centre, as the arrow's optical centre sits low.
  const qreal y = rect.top() + (rect.height() - side) * 0.5 - 1;
  if (!drawSymbol(painter, symbol, QRectF(x, y, side, side), colour(SystemColor::label))) return false;
  if (!withMenuIndicator) return true;
  // A side of 24 gives a chevron of 9.6. In a rectangle 42 wide it spans 1 to 10.6 beside a right
  // arrow that starts at 12, so the two do not touch.
  const qreal chevron = side / 2.5;
  const qreal chevronX = right ? rect.left() + 1 : rect.right() - chevron - 1;
  // The chevron's bottom is level with the arrow's.
  return drawSymbol(painter, QStringLiteral("chevron.down"),
                    QRectF(chevronX, y + side - chevron, chevron, chevron), colour(SystemColor::label));
}

// Paints its drawing at whatever size it is asked for, in the appearance of
// the moment.
class DrawnIconEngine : public QIconEngine {
 public:
  explicit DrawnIconEngine(Drawing drawing) : m_drawing(std::move(drawing)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The painter belongs to the caller; save and restore keep the render hint, and whatever the
    // drawing sets, from leaking into what is painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The former value is kept and put back, not reset to false, so a drawing that itself paints
    // another drawn icon continues in its own mode afterwards.
    const bool wasDisabled = std::exchange(drawsDisabled, mode == QIcon::Disabled);
    m_drawing(*painter, rect);
    drawsDisabled = wasDisabled;
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // A new QPixmap starts with undefined pixels, and the drawing covers only the symbols, so the
    // rest has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return pixmap;
  }

  // The answer ignores the size asked for, whereas paint places the symbols within whatever
  // rectangle it receives.
  QSize actualSize(const QSize&, QIcon::Mode, QIcon::State) override { return kToolbarImageSize; }
  // QIcon clones its engine when a shared icon is detached; the copy carries the same drawing.
  QIconEngine* clone() const override { return new DrawnIconEngine(m_drawing); }

 private:
  Drawing m_drawing;
};

// Paints its picture as drawn for a disabled control.
class DisabledIconEngine : public QIconEngine {
 public:
  explicit DisabledIconEngine(QIcon image) : m_image(std::move(image)) {}

  // The mode asked for is dropped and Disabled passed on; for a picture from makeDrawnToolbarImage
  // this reaches DrawnIconEngine::paint, which then sets the flag.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State state) override {
    m_image.paint(painter, rect, Qt::AlignCenter, QIcon::Disabled, state);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State state) override {
    return m_image.pixmap(size, QIcon::Disabled, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State state) override {
    return m_image.actualSize(size, QIcon::Disabled, state);
  }
  QIconEngine* clone() const override { return new DisabledIconEngine(m_image); }

 private:
  QIcon m_image;
};

}  // namespace

// A 13 point font gives 14, 17 and 21 for small, medium and large. `none` leaves the switch and is
// sized like medium.
qreal symbolSide(qreal pointSize, SymbolScale scale) {
  switch (scale) {
    case SymbolScale::small:
      return std::round(pointSize * 1.1);
    case SymbolScale::medium:
      return std::round(pointSize * 1.3);
    case SymbolScale::large:
      return std::round(pointSize * 1.6);
    case SymbolScale::none:
      break;
  }
  return std::round(pointSize * 1.3);
}

bool drawCenteredArrow(QPainter& painter, const QString& symbol, const QRectF& rect) {
  const qreal side = symbolSide(systemFontSize(), SymbolScale::large);
  return drawSymbol(painter, symbol,
                    QRectF(rect.left() + (rect.width() - side) * 0.5,
                           rect.top() + (rect.height() - side) * 0.5, side, side),
                    colour(SystemColor::label));
}

bool drawConflictArrow(QPainter& painter, const QString& symbol, const QRectF& rect) {
  // The conflict colour is not a SystemColor, so it goes through ink directly instead of through
  // colour.
  return drawArrowAndMark(painter, symbol, rect, QStringLiteral("triangle.fill"),
                          ink(KitColors::conflict(isDark())));
}

bool drawArrowWithFileSymbol(QPainter& painter, const QString& symbol, const QRectF& rect) {
  return drawArrowAndMark(painter, symbol, rect, QStringLiteral("arrow.triangle.capsulepath"),
                          colour(SystemColor::secondaryLabel));
}

bool drawArrowRight(QPainter& painter, bool withMenuIndicator, const QRectF& rect) {
  return drawSideArrow(painter, QStringLiteral("arrow.right"), true, withMenuIndicator, rect);
}

bool drawArrowLeft(QPainter& painter, bool withMenuIndicator, const QRectF& rect) {
  return drawSideArrow(painter, QStringLiteral("arrow.left"), false, withMenuIndicator, rect);
}

bool drawDoubleArrow(QPainter& painter, const QRectF& rect) {
  const qreal side = symbolSide(systemFontSize() + 2, SymbolScale::medium);
  constexpr qreal kWidth = 24;
  const qreal height = kWidth / side * side - 4;
  return drawSymbol(painter, QStringLiteral("arrow.left.arrow.right"),
                    QRectF(rect.left() + (rect.width() - kWidth) * 0.5,
                           rect.top() + (rect.height() - height) * 0.5, kWidth, height),
                    colour(SystemColor::label));
}

// QIcon takes ownership of the engine and deletes it with the last icon that shares it.
QIcon makeDrawnToolbarImage(Drawing drawing) { return QIcon(new DrawnIconEngine(std::move(drawing))); }

QIcon disabledToolbarImage(const QIcon& image) { return QIcon(new DisabledIconEngine(image)); }

QIcon navUpToolbarImage() {
  return makeDrawnToolbarImage([](QPainter& painter, const QRectF& rect) {
    return drawCenteredArrow(painter, QStringLiteral("arrow.up"), rect);
  });
}

QIcon navDownToolbarImage() {
  return makeDrawnToolbarImage([](QPainter& painter, const QRectF& rect) {
    return drawCenteredArrow(painter, QStringLiteral("arrow.down"), rect);
  });
}

}  // namespace vantry::toolbarImages
