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
  setAccessibleName(m_label->text());
  m_label->setFont(headlineFont(font()));
  applyLabelColour();
  auto* column = new QVBoxLayout;
  column->setSpacing(kSpacing);
  column->addWidget(m_symbol, 0, Qt::AlignHCenter);
  column->addWidget(m_label, 0, Qt::AlignHCenter);

  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addLayout(column);
  row->addStretch();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch();
  outer->addLayout(row);
  outer->addStretch();
}

void BinaryPlaceholder::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyLabelColour();
}

void BinaryPlaceholder::applyLabelColour() {
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel));
  m_label->setPalette(palette);
}

}  // namespace vantry
