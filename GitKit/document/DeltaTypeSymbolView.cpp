/*
 * Draws the symbol of a delta type as a fixed-size widget for a file header. A factory handed to
 * DeltaHeaderView decides per type whether a widget is made at all; the widget then measures and
 * paints through DeltaTypeImage, and repaints when the header's model reports a change.
 */
#include "GitKit/document/DeltaTypeSymbolView.h"

#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/document/DeltaTypeImage.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace vantry {

namespace {

// The system font, as the header's names: not the diff text's font.
QFont symbolFont() {
  QFont font = QApplication::font();
  font.setPointSizeF(DeltaTypeSymbolView::kPointSize);
  return font;
}

}  // namespace

DeltaTypeSymbolView::DeltaTypeSymbolView(DeltaType type, const DeltaHeaderViewModel& model, QWidget* parent)
    : QWidget(parent), m_type(type), m_model(&model) {
  setFont(symbolFont());
  setToolTip(DeltaTypeImage::helpText(type));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The highlight is read afresh in paintEvent, so a repaint is enough; qOverload picks the
  // update() without arguments.
  connect(&model, &DeltaHeaderViewModel::changed, this, qOverload<>(&QWidget::update));
}

void DeltaTypeSymbolView::registerForDeltaHeaders() {
  DeltaHeaderView::setChangeTypeSymbolFactory([](DeltaType type, DeltaHeaderViewModel& model) -> QWidget* {
    if (!DeltaTypeImage::drawsSymbol(type)) return nullptr;
    return new DeltaTypeSymbolView(type, model);
  });
}

QSize DeltaTypeSymbolView::sizeHint() const {
  const QSizeF side = DeltaTypeImage::size(m_type, font());
  // Rounded up so that a fractional size is not cut off: 16.2 by 17 becomes 17 by 17.
  return {int(std::ceil(side.width())), int(std::ceil(side.height()))};
}

void DeltaTypeSymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF side = DeltaTypeImage::size(m_type, font());
  QRectF square(QPointF(), side);
  square.moveCenter(QRectF(rect()).center());
  // The weak pointer turns null once the model is destroyed; the symbol is then painted as not
  // highlighted.
  DeltaTypeImage::paint(painter, square, m_type, m_model && m_model->isHighlighted());
}

}  // namespace vantry
