/*
 * Paints one fixed state, a tinted symbol over a line of text, afresh from the current system
 * colours on each paint.
 */
#include "Keel2Kit/difftool/PlaceholderView.h"

#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {
constexpr int kGap = 10;  // px between the symbol and the text
}

PlaceholderView::PlaceholderView(PlaceholderViewState state, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)) {
  setAccessibleName(m_state.text);
}

void PlaceholderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), SystemColors::color(SystemColor::textBackground));
  const QColor colour = SystemColors::color(SystemColor::secondaryLabel);
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  // Set before measuring, so that the height below is that of the enlarged font.
  painter.setFont(font);
  const int textHeight = painter.fontMetrics().height();
  // Symbol, gap and text are centred as one block: in a view 300 px high with text 22 px high, top
  // is (300 - 48 - 10 - 22) / 2 = 110, and the text starts at 168.
  const int top = (height() - kSymbolSize - kGap - textHeight) / 2;
  platform::ui::Icons::drawTinted(painter,
                                  QRectF((width() - kSymbolSize) / 2.0, top, kSymbolSize, kSymbolSize),
                                  platform::ui::Icons::icon(m_state.systemImageName), colour);
  painter.setPen(colour);
  painter.drawText(QRect(0, top + kSymbolSize + kGap, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop,
                   m_state.text);
}

}  // namespace vantry
