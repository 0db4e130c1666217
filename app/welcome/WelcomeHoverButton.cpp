/*
 * Draws a borderless text button with an optional symbol that reacts to the pointer. The enter and
 * leave events flip one flag and ask for a repaint; painting reads that flag for the symbol's
 * variant, the colour and, in dark appearance, a glow. Clicks and keyboard handling stay with
 * QAbstractButton.
 */
#include "app/welcome/WelcomeHoverButton.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusRing.h"

#include <QPainter>

namespace vantry::app {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

WelcomeHoverButton::WelcomeHoverButton(const QString& text, const QString& systemName, Style style,
                                       QWidget* parent)
    : QAbstractButton(parent), m_systemName(systemName), m_style(style) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

QString WelcomeHoverButton::currentSymbolName() const {
  if (m_systemName.isEmpty()) return QString();
  // "folder" is drawn as "folder.fill" under the pointer, so a symbol passed in is looked up under
  // both names.
  return m_isHovering ? m_systemName + QStringLiteral(".fill") : m_systemName;
}

QSize WelcomeHoverButton::sizeHint() const {
  const QFontMetrics metrics(font());
  const int iconWidth = m_systemName.isEmpty() ? 0 : kIconSize + kSpacing;
  // The 8 is 4 pixels on either side; paintEvent() starts at x = 4 to match. The height fits the
  // taller of text and icon.
  return QSize(iconWidth + metrics.horizontalAdvance(text()) + 8, std::max(metrics.height(), kIconSize) + 8);
}

void WelcomeHoverButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = platform::ui::Appearance::isDark(palette());
  // A primary button has the full label colour all the time; the other style gets it only while
  // hovered.
  const QColor colour = SystemColors::color(
      m_isHovering || m_style == Style::primary ? SystemColor::label : SystemColor::secondaryLabel, dark);
  if (m_isHovering && dark) {
    QColor glow = SystemColors::color(SystemColor::secondaryLabel, dark);
    glow.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
  int x = 4;
  if (!m_systemName.isEmpty()) {
    const QRectF iconRect(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    platform::ui::Icons::drawTinted(painter, iconRect, platform::ui::Icons::icon(currentSymbolName()),
                                    colour);
    x += kIconSize + kSpacing;
  }
  // Without a bezel, nothing else shows where the keyboard is.
  if (hasFocus()) platform::ui::FocusRing::paint(painter, rect(), palette());
  // Set after the glow, which leaves the painter without a pen; text drawn in that state would not
  // show.
  painter.setPen(colour);
  painter.setFont(font());
  // The rectangle runs to the widget's right edge and the text is not elided, so a button narrower
  // than its size hint cuts the text off.
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void WelcomeHoverButton::enterEvent(QEnterEvent* event) {
  m_isHovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WelcomeHoverButton::leaveEvent(QEvent* event) {
  // Without this the filled symbol and the glow would stay after the pointer has gone.
  m_isHovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vantry::app
