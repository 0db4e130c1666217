/*
 * Keeps one tint in step with the button's state and draws the icon in it. The event handlers let
 * the base class act first and then call refresh(), which recomputes the tint from selection,
 * enabled state, cursor position and palette; a changed tint schedules a repaint. paintEvent()
 * only reads the stored tint, so a new input to the colour also needs a call to refresh().
 */
#include "GitKit/difftext/HeaderButton.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusRing.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace vantry {

namespace {

// A selected button is white in both appearances: it sits on the selection.
const QColor kSelectedTint(Qt::white);

}  // namespace

// During construction this runs HeaderButton's own refresh(), not a subclass's override.
HeaderButton::HeaderButton(QWidget* parent) : QAbstractButton(parent) { refresh(); }

void HeaderButton::setSelected(bool selected) {
  if (selected == m_isSelected) return;
  m_isSelected = selected;
  refresh();
}

// Asks for the cursor's position at the time of the call instead of remembering enter and leave
// events, so the answer also holds after the button has moved under a resting mouse.
bool HeaderButton::isMouseInside() const {
  if (!window() || !isVisible()) return false;
  return rect().contains(mapFromGlobal(QCursor::pos()));
}

HeaderButton::Shape HeaderButton::shape() const {
  if (m_isSelected || (isEnabled() && isMouseInside())) return Shape::fill;
  return isDark() ? Shape::fill : Shape::stroke;
}

void HeaderButton::refresh() { updateTint(); }

void HeaderButton::updateTint() {
  using platform::ui::SystemColor;
  QColor tint = kSelectedTint;
  if (!m_isSelected) {
    const SystemColor name =
        isMouseInside() && isEnabled() ? SystemColor::controlAccent : SystemColor::secondaryLabel;
    tint = platform::ui::SystemColors::color(name, isDark());
  }
  // The first refresh always gets past this test, since `m_tint` starts as an invalid colour.
  if (tint == m_tint) return;
  m_tint = tint;
  update();
}

QSize HeaderButton::sizeHint() const { return iconSize(); }

bool HeaderButton::isDark() const { return platform::ui::Appearance::isDark(palette()); }

void HeaderButton::refreshLater() {
  // The button as context: nothing runs once it is gone.
  QTimer::singleShot(0, this, [this] { refresh(); });
}

void HeaderButton::paintEvent(QPaintEvent* /*event*/) {
  if (icon().isNull()) return;
  QPainter painter(this);
  // Each side is the smaller of icon and button, so a small icon is not enlarged: a 16 by 16 icon
  // in a button 24 by 12 gets a 16 by 12 target.
  QRectF target(QPointF(0, 0), iconSize().boundedTo(size()));
  target.moveCenter(QRectF(rect()).center());
  platform::ui::Icons::drawTinted(painter, target, icon(), m_tint);
  // A bare picture: nothing else would show that the keyboard is here.
  if (hasFocus()) platform::ui::FocusRing::paint(painter, rect(), palette());
}

void HeaderButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  refresh();
}

void HeaderButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  refresh();
}

void HeaderButton::wheelEvent(QWheelEvent* event) {
  QAbstractButton::wheelEvent(event);
  refresh();
}

void HeaderButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  refresh();
}

void HeaderButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  refresh();
}

void HeaderButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      // Refreshed at once for the new parent's palette, and again from the event loop once the
      // button has its new place.
      refresh();
      refreshLater();
      break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
      refresh();
      break;
    default:
      break;
  }
}

}  // namespace vantry
