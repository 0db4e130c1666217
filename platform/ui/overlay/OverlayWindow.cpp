/*
 * Keeps a panel over the window it is attached to by filtering that window's events. Moves and
 * resizes place it again, and showing and hiding are followed at once. Being blocked by a modal
 * dialog only records the state and restarts a timer, whose timeout applies the state that holds
 * by then.
 */
#include "platform/ui/overlay/OverlayWindow.h"

#include <QEvent>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
constexpr Qt::WindowFlags kPanelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
}

OverlayWindow::OverlayWindow(QWidget* content) : QWidget(nullptr, kPanelFlags), m_content(content) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_content);
  setWindowOpacity(0.0);
  m_sheetTimer.setSingleShot(true);
  m_sheetTimer.setInterval(kSheetDebounceMs);
  connect(&m_sheetTimer, &QTimer::timeout, this, &OverlayWindow::followSheets);
}

void OverlayWindow::attach(QWidget* window) {
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  // A tool window of the window stays above it and goes with it.
  setParent(window, kPanelFlags);
  window->installEventFilter(this);
  if (window->isVisible()) showOverWindow();
}

QRect OverlayWindow::referenceRect() const {
  if (!m_window) return QRect();
  return QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        place();
        break;
      case QEvent::Show:
        showOverWindow();
        break;
      case QEvent::Hide:
        hide();
        break;
      case QEvent::WindowBlocked:
        m_windowBlocked = true;
        // Restarting a running timer begins its interval anew: blocked at 0 ms and unblocked at 60
        // ms gives one followSheets() at about 160 ms, which sees the final state.
        m_sheetTimer.start();
        break;
      case QEvent::WindowUnblocked:
        m_windowBlocked = false;
        m_sheetTimer.start();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OverlayWindow::place() {
  if (m_window) updateFrame(referenceRect());
}

void OverlayWindow::showOverWindow() {
  // Sized before placing, so that updateFrame() works with a size that fits the content.
  adjustSize();
  place();
  setWindowOpacity(1.0);
  if (!m_windowBlocked) show();
}

void OverlayWindow::followSheets() {
  // A hidden window needs nothing here: its next Show event goes through showOverWindow().
  if (!m_window || !m_window->isVisible()) return;
  if (m_windowBlocked) {
    hide();
  } else {
    place();
    show();
  }
}

}  // namespace platform::ui
