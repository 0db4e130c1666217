/*
 * Ties a top-level window to the document it shows. A close event is swallowed and sent through
 * performClose(), which either closes just this window or asks the document first. closeWindow()
 * sets m_closing so that the filter lets its own close event through. The static helpers fit a
 * frame into a screen's available area; restoring and cascading set a position first, then correct
 * it through keepOnScreen().
 */
#include "platform/ui/document/WindowController.h"

#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/document/Document.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr const char* kControllerProperty = "vantryWindowController";
}

// Turns the window system's close request into performClose(), so that the
// document can refuse or ask first.
class WindowController::CloseFilter : public QObject {
 public:
  explicit CloseFilter(WindowController* controller) : QObject(controller), m_controller(controller) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A close begun by closeWindow() arrives with m_closing set and has to pass; caught here, it
    // would start performClose() again.
    if (event->type() != QEvent::Close || watched != m_controller->window() || m_controller->m_closing)
      return false;
    event->ignore();
    m_controller->performClose();
    return true;
  }

 private:
  WindowController* m_controller;
};

WindowController::WindowController(std::unique_ptr<QWidget> window, QObject* parent)
    : QObject(parent), m_window(window.release()) {
  m_window->setProperty(kControllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  m_window->installEventFilter(new CloseFilter(this));
  CommandRouter::setWindowResponder(m_window, this);
}

// The QPointer is null if the window was destroyed earlier, and the delete then does nothing.
WindowController::~WindowController() { delete m_window.data(); }

QRect WindowController::constrainedFrame(const QRect& frame, const QList<QRect>& areas) {
  if (areas.isEmpty()) return frame;
  QRect area = areas.first();
  const auto centre = std::find_if(
      areas.begin(), areas.end(), [&](const QRect& candidate) { return candidate.contains(frame.center()); });
  if (centre != areas.end()) {
    area = *centre;
  } else {
    // Disjoint rectangles give size 0, which does not beat `most`, so a frame off every screen
    // keeps the first area; on a tie the earlier area wins.
    qint64 most = 0;
    for (const QRect& candidate : areas) {
      const QRect common = candidate.intersected(frame);
      if (const qint64 size = qint64(common.width()) * common.height(); size > most) {
        most = size;
        area = candidate;
      }
    }
  }
  QRect placed = frame;
  placed.setSize(frame.size().boundedTo(area.size()));
  // QRect::right() is left + width - 1, hence the + 1: in an area 1000 wide from 0, a frame 300
  // wide starts at 999 - 300 + 1 = 700 at most. The size is bounded first, so the upper limit
  // can't fall below the lower one.
  placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
  placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
  return placed;
}

void WindowController::keepOnScreen(QWidget& window) {
  QList<QRect> areas;
  // Goes in first because constrainedFrame() falls back to the first area.
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas.append(screen->availableGeometry());
  const QRect frame = window.frameGeometry();
  const QRect placed = constrainedFrame(frame, areas);
  if (placed == frame) return;
  // The frame's decorations keep their size: what shrinks is the content.
  if (placed.size() != frame.size()) window.resize(window.size() - (frame.size() - placed.size()));
  window.move(placed.topLeft());
}

void WindowController::restoreFrame(QWidget& window, const QByteArray& saved) {
  window.restoreGeometry(saved);
  keepOnScreen(window);
}

void WindowController::cascade(QWidget& window, const QWidget& from, int offset) {
  window.move(from.pos() + QPoint(offset, offset));
  keepOnScreen(window);
}

Responder* WindowController::nextResponder() const { return m_document; }

WindowController* WindowController::of(const QWidget* window) {
  if (!window) return nullptr;
  return qobject_cast<WindowController*>(window->property(kControllerProperty).value<QObject*>());
}

void WindowController::showWindow() {
  if (!m_window) return;
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
}

bool WindowController::closesDocument() const {
  return m_document && m_document->windowControllers().size() <= 1;
}

void WindowController::performClose() {
  if (!closesDocument()) {
    // Read before the window closes; removeWindowController() comes last, and nothing here touches
    // the controller after it.
    Document* document = m_document;
    closeWindow();
    if (document) document->removeWindowController(this);
    return;
  }
  Document* document = m_document;
  // The answer comes through a callback, which captures the document rather than this controller;
  // on a refusal nothing is closed.
  document->canClose([document](bool mayClose) {
    if (mayClose) document->close();
  });
}

void WindowController::closeWindow() {
  if (!m_window || m_closing) return;
  m_closing = true;
  Q_EMIT windowWillClose();
  m_window->close();
  m_closing = false;
}

}  // namespace platform::ui
