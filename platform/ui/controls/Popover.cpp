/*
 * Places a framed panel beside an anchor rectangle and takes it away again. showRelativeTo turns
 * the anchor into global coordinates, has placement choose a rectangle on the anchor's screen, and
 * shows the panel there. A tip also filters the whole application's events from just before it
 * shows until hideEvent, and closes itself on a key, on a click or wheel outside it, or when the
 * application stops being active. A popup installs no filter, because Qt closes such windows
 * itself.
 */
#include "platform/ui/controls/Popover.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace platform::ui {

namespace {

Qt::WindowFlags flagsFor(Popover::Behaviour behaviour) {
  if (behaviour == Popover::Behaviour::popup) return Qt::Popup;
  // A window above the others that is never activated, as a tooltip's: a
  // popup would take every key and the first click.
  return Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
}

}  // namespace

Popover::Popover(QWidget* content, QWidget* parent, Behaviour behaviour)
    : QFrame(parent, flagsFor(behaviour)), m_content(content), m_behaviour(behaviour) {
  if (behaviour == Behaviour::tip) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
  }
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  // The layout reparents the content to the popover, which therefore deletes it with itself.
  layout->addWidget(content);
}

QRect Popover::placement(const QRect& anchor, const QSize& size, const QRect& screen, Edge preferredEdge) {
  // QRect's bottom and right are the last pixels inside, hence the + 1 on those two sides. An
  // 80x40 panel below an anchor at (100, 100) sized 50x20 gets x = 124 - 40 = 84 and y = 119 + 1 +
  // 4 = 124.
  auto besideOn = [&](Edge edge) {
    switch (edge) {
      case Edge::bottom:
        return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + kGap), size);
      case Edge::top:
        return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.top() - kGap - size.height()),
                     size);
      case Edge::right:
        return QRect(QPoint(anchor.right() + 1 + kGap, anchor.center().y() - size.height() / 2), size);
      case Edge::left:
        return QRect(QPoint(anchor.left() - kGap - size.width(), anchor.center().y() - size.height() / 2),
                     size);
    }
    return QRect(anchor.bottomLeft(), size);
  };
  auto opposite = [](Edge edge) {
    switch (edge) {
      case Edge::bottom:
        return Edge::top;
      case Edge::top:
        return Edge::bottom;
      case Edge::left:
        return Edge::right;
      case Edge::right:
        return Edge::left;
    }
    return Edge::top;
  };
  QRect rect = besideOn(preferredEdge);
  // The opposite edge is taken only if the panel fits there entirely. When neither side fits, the
  // preferred one stays and the clamping below may push the panel over the anchor.
  if (!screen.contains(rect)) {
    const QRect flipped = besideOn(opposite(preferredEdge));
    if (screen.contains(flipped)) rect = flipped;
  }
  // Keep it on the screen.
  rect.moveLeft(
      std::clamp(rect.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - rect.width())));
  // std::clamp needs its lower bound not above its upper one, which the inner max ensures. A panel
  // 700 high on a screen 600 high starting at 0 gets the range 0 to 0, so its top stays visible
  // and its bottom runs off.
  rect.moveTop(
      std::clamp(rect.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - rect.height())));
  return rect;
}

void Popover::showRelativeTo(const QRect& anchorRect, QWidget* anchor, Edge preferredEdge) {
  const QRect global(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
  const QScreen* screen = anchor->screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(global.topLeft(), QSize(4096, 4096));
  // Emitted before sizeHint is read, so a directly connected slot runs before the size is taken.
  Q_EMIT willShow();
  setGeometry(placement(global, sizeHint(), available, preferredEdge));
  // Watching from before it shows: the key that follows at once counts.
  if (m_behaviour == Behaviour::tip) qApp->installEventFilter(this);
  show();
}

void Popover::hideEvent(QHideEvent* event) {
  // Done here because hiding by any route, not only close(), passes through this handler.
  if (m_behaviour == Behaviour::tip) qApp->removeEventFilter(this);
  Q_EMIT willClose();
  QFrame::hideEvent(event);
}

bool Popover::holds(const QObject* watched) const {
  // A filter on the application sees a mouse event first at the native window and then at the
  // widget. Without this case a click inside the tip would count as outside.
  if (const auto* window = qobject_cast<const QWindow*>(watched)) return window == windowHandle();
  const auto* widget = qobject_cast<const QWidget*>(watched);
  return widget && (widget == this || isAncestorOf(widget));
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
  // The tip only looks on: every event goes on to where it was sent.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // A key closes the tip wherever it was sent; a click or wheel inside the tip leaves it open.
      if (isVisible() && !(event->type() != QEvent::KeyPress && holds(watched))) close();
      break;
    case QEvent::ApplicationStateChange:
      // It stays above every window: it goes when the user turns to
      // another application.
      if (isVisible() && QGuiApplication::applicationState() != Qt::ApplicationActive) close();
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace platform::ui
