#include "GitKit/document/PlaceholderBox.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry {

PlaceholderBox::PlaceholderBox(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void PlaceholderBox::paintEvent(QPaintEvent* event) {
  // Read at every paint, so the fill follows the appearance.
  QPainter(this).fillRect(rect(),
                          platform::ui::SystemColors::color(platform::ui::SystemColor::textBackground,
                                                            platform::ui::Appearance::isDark(palette())));
  QFrame::paintEvent(event);
}

}  // namespace vantry
