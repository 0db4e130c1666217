/*
 * Holds the text view edge to edge in a layout without margins and turns Qt's resize, show and
 * palette events into signals, after the base class has handled them.
 */
#include "GitKit/diffview/DiffView.h"

#include "GitKit/diffview/DiffTextView.h"
#include "platform/ui/appearance/Appearance.h"

#include <QEvent>
#include <QVBoxLayout>

#include <utility>

namespace vantry {

DiffView::DiffView(QWidget* parent)
    : QWidget(parent),
      m_dark(platform::ui::Appearance::isDark(palette())),
      m_page(palette().color(QPalette::Base)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void DiffView::setTextView(DiffTextView* textView) {
  if (textView == m_textView) return;
  // Only leaves the layout; its parent stays this view.
  if (m_textView) layout()->removeWidget(m_textView);
  m_textView = textView;
  if (!textView) return;
  // The text view draws its own background; a frame would inset it from the
  // edges that the overlay views line up with.
  textView->setFrameShape(QFrame::NoFrame);
  layout()->addWidget(textView);
}

void DiffView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Q_EMIT sizeChanged();
}

void DiffView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Q_EMIT appeared();
}

void DiffView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  const bool dark = platform::ui::Appearance::isDark(palette());
  const QColor page = palette().color(QPalette::Base);
  // Both stored values must be refreshed on each palette change. Computing the darkness first
  // keeps the || below from skipping an exchange: a switch to dark with a new page updates both
  // and emits one signal, and a repeated event emits none.
  const bool darknessChanged = std::exchange(m_dark, dark) != dark;
  if (std::exchange(m_page, page) != page || darknessChanged) Q_EMIT appearanceChanged();
}

}  // namespace vantry
