/*
 * Wraps the list in a translucent frameless panel and paints the rounded background itself.
 * Closing either hides the panel at once or runs in steps: closeMenu() sets the flag and waits,
 * fadeOut() animates the opacity, and finishClosing() hides the panel and clears the flag. With
 * the present constants that takes 150 + 350 = 500 ms.
 */
#include "GitKit/search/SearchMenuWindow.h"

#include "GitKit/search/SearchMenuModel.h"
#include "GitKit/search/SearchMenuTableView.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

SearchMenuWindow::SearchMenuWindow(QWidget* parent)
    // A tooltip-type window is the one kind that no platform activates when
    // it shows: the field's window keeps the keyboard.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_table(new SearchMenuTableView(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kContentInset, kContentInset, kContentInset, kContentInset);
  layout->addWidget(m_table);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && isVisible()) closeMenu();
  });
}

const SearchMenuItems& SearchMenuWindow::menuItems() const { return m_table->menuModel()->menuItems(); }

void SearchMenuWindow::setMenuItems(SearchMenuItems items) {
  m_table->menuModel()->setMenuItems(std::move(items));
}

void SearchMenuWindow::closeMenu() {
  if (m_isAnimatingClose) return;
  if (!m_shouldAnimateClose) {
    hide();
    return;
  }
  // Set before the delay, not at the start of the fade, so a second call during the wait cannot
  // start another animation.
  m_isAnimatingClose = true;
  QTimer::singleShot(kFadeDelayMs, this, &SearchMenuWindow::fadeOut);
}

void SearchMenuWindow::fadeOut() {
  // No start value is given, so the fade begins at the window's current opacity. The animation
  // deletes itself when it stops.
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(kFadeDurationMs);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &SearchMenuWindow::finishClosing);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchMenuWindow::finishClosing() {
  // The same panel is shown again for later searches; left at 0, it would come back invisible.
  setWindowOpacity(1.0);
  hide();
  m_isAnimatingClose = false;
}

void SearchMenuWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  // The half-pixel inset puts the one-pixel outline on pixel centres, keeping its straight edges
  // sharp and inside the window.
  background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  painter.fillPath(background, SystemColors::color(SystemColor::controlBackground));
  painter.setPen(SystemColors::color(SystemColor::separator));
  painter.drawPath(background);
}

}  // namespace vantry
