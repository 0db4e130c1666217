#include "platform/ui/document/WindowController.h"

#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/document/Document.h"

#include <QCloseEvent>
#include <QVariant>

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

WindowController::~WindowController() { delete m_window.data(); }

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
    Document* document = m_document;
    closeWindow();
    if (document) document->removeWindowController(this);
    return;
  }
  Document* document = m_document;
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
