#include "GitKit/document/PlaceholderView.h"

#include "GitKit/document/PlaceholderFonts.h"
#include "GitKit/document/PlaceholderSymbolView.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

PlaceholderView::PlaceholderView(PlaceholderViewState state, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_text(new QLabel(m_state.text, this)) {
  setAccessibleName(m_state.text);
  auto* column = new QVBoxLayout;
  column->setSpacing(kSpacing);
  if (!m_state.systemImageName.isEmpty()) {
    m_symbol = new PlaceholderSymbolView(m_state.systemImageName, kSymbolSize, kSymbolPadding, this);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
  }
  m_text->setFont(title2Font(font()));
  m_text->setAlignment(Qt::AlignHCenter);
  // An empty text still holds its line under the symbol.
  m_text->setMinimumHeight(m_text->fontMetrics().height());
  applyTextColour();
  column->addWidget(m_text, 0, Qt::AlignHCenter);
  centreInPlaceholder(*this, column);
}

void PlaceholderView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyTextColour();
}

void PlaceholderView::applyTextColour() { applySecondaryLabelColour(*m_text); }

}  // namespace vantry
