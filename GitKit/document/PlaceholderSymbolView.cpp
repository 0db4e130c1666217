#include "GitKit/document/PlaceholderSymbolView.h"

#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vantry {

void centreInPlaceholder(QWidget& host, QLayout* column) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addLayout(column);
  row->addStretch();
  auto* outer = new QVBoxLayout(&host);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch();
  outer->addLayout(row);
  outer->addStretch();
}

void applySecondaryLabelColour(QLabel& label) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel));
  label.setPalette(palette);
}

PlaceholderSymbolView::PlaceholderSymbolView(QString systemImageName, int size, int padding, QWidget* parent)
    : QWidget(parent), m_systemImageName(std::move(systemImageName)), m_size(size), m_padding(padding) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRect PlaceholderSymbolView::symbolRect() const { return QRect(m_padding, m_padding, m_size, m_size); }

QSize PlaceholderSymbolView::sizeHint() const {
  return QSize(m_size + 2 * m_padding, m_size + 2 * m_padding);
}

void PlaceholderSymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QColor colour = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  colour.setAlphaF(colour.alphaF() * kOpacity);
  platform::ui::Icons::drawTinted(painter, symbolRect(), platform::ui::Icons::icon(m_systemImageName),
                                  colour);
}

}  // namespace vantry
