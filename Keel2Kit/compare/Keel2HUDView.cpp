/*
 * Paints a centred bubble over its host widget, driven by the HUDState it owns. Each state change
 * starts or stops the spin timer and asks for a repaint, and each tick advances the step from
 * which the spokes take their brightness. An event filter on the host keeps the overlay as large
 * as the host.
 */
#include "Keel2Kit/compare/Keel2HUDView.h"

#include "platform/ui/appearance/Icons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace vantry {

namespace {
constexpr double kSymbolSize = 48;
constexpr double kPadding = 24;
constexpr double kCornerRadius = 16;
constexpr int kSpinMilliseconds = 80;
constexpr int kSpinSteps = 12;
}  // namespace

Keel2HUDView::Keel2HUDView(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(host->rect());
  host->installEventFilter(this);
  connect(&m_state, &HUDState::changed, this, &Keel2HUDView::stateChanged);
  raise();
}

QString Keel2HUDView::symbol() const {
  switch (m_state.type()) {
    case HUDState::Type::loopToTop:
    case HUDState::Type::loopToBottom:
      return QStringLiteral("arrow.2.squarepath");
    case HUDState::Type::goToNextFile:
      return QStringLiteral("arrow.down");
    case HUDState::Type::goToPreviousFile:
      return QStringLiteral("arrow.up");
    case HUDState::Type::none:
      break;
  }
  return {};
}

void Keel2HUDView::stateChanged() {
  // A message stops the spinning, and its reset to none starts it again if loading still goes on.
  const bool spins = m_state.type() == HUDState::Type::none && m_state.isLoading();
  // A timer id of 0 stands for no timer, so repeated changes while loading do not start a second
  // one.
  if (spins && !m_spinTimer) m_spinTimer = startTimer(kSpinMilliseconds);
  if (!spins && m_spinTimer) {
    killTimer(m_spinTimer);
    m_spinTimer = 0;
  }
  // Siblings created after this view would lie above it, so it is raised anew on each change.
  raise();
  update();
}

void Keel2HUDView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_spinTimer) return QWidget::timerEvent(event);
  m_spinStep = (m_spinStep + 1) % kSpinSteps;
  update();
}

bool Keel2HUDView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void Keel2HUDView::paintEvent(QPaintEvent*) {
  if (!showsBubble()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = kSymbolSize + 2 * kPadding;
  const QRectF bubble(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side);
  QColor faint = palette().color(QPalette::WindowText);
  faint.setAlphaF(0.1f);
  QPainterPath shape;
  shape.addRoundedRect(bubble, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, faint);
  const QRectF content = bubble.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QColor foreground = palette().color(QPalette::WindowText);
  if (const QString name = symbol(); !name.isEmpty()) {
    platform::ui::Icons::drawTinted(painter, content, platform::ui::Icons::icon(name), foreground);
    return;
  }
  // The indicator: twelve spokes, the brightest one turning.
  painter.translate(content.center());
  for (int i = 0; i < kSpinSteps; ++i) {
    QColor spoke = foreground;
    // At step 0 spoke 11 is opaque and spoke 0 has 0.15; at step 1 spoke 0 is opaque, so the
    // bright end moves clockwise. Adding kSpinSteps keeps the remainder from going negative.
    spoke.setAlphaF(
        float(0.15 + 0.85 * ((i - m_spinStep + kSpinSteps) % kSpinSteps) / double(kSpinSteps - 1)));
    painter.setPen(QPen(spoke, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -kSymbolSize / 4), QPointF(0, -kSymbolSize / 2));
    // The rotation adds up, 30 degrees a turn, so the same upward line yields all the spokes.
    painter.rotate(360.0 / kSpinSteps);
  }
}

}  // namespace vantry
