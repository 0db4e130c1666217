/*
 * Stacks a symbol over a caption and has the shared placeholder helpers supply the caption's font,
 * its colour and the centring of the column. The caption's colour is applied at construction and
 * again after a palette change.
 */
#include "GitKit/document/BinaryPlaceholder.h"

#include "GitKit/document/PlaceholderFonts.h"
#include "GitKit/document/PlaceholderSymbolView.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

BinaryPlaceholder::BinaryPlaceholder(QWidget* parent)
    : QWidget(parent),
      m_symbol(new PlaceholderSymbolView(QStringLiteral("doc"), kSymbolSize, 0, this)),
      m_label(new QLabel(platform::ui::L("Binary File", "Binary File"), this)) {
  // Screen readers get the caption's own localized text, so the two can't drift apart.
  setAccessibleName(m_label->text());
  m_label->setFont(headlineFont(font()));
  applyLabelColour();
  auto* column = new QVBoxLayout;
  column->setSpacing(kSpacing);
  column->addWidget(m_symbol, 0, Qt::AlignHCenter);
  column->addWidget(m_label, 0, Qt::AlignHCenter);
  centreInPlaceholder(*this, column);
}

void BinaryPlaceholder::changeEvent(QEvent* event) {
  // The base class handles the event first, then the label is recoloured.
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyLabelColour();
}

void BinaryPlaceholder::applyLabelColour() { applySecondaryLabelColour(*m_label); }

}  // namespace vantry
