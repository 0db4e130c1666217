#include "app/shell/ApplicationTermination.h"

#include "Keel2Kit/documents/Keel2DifftoolDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "platform/ui/document/DocumentController.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace vantry::app {

namespace {

// Looking at a session is one lock test on its folder.
constexpr std::chrono::seconds kSessionCheckInterval{2};

}  // namespace

ApplicationTermination::ApplicationTermination(platform::ui::DocumentController& documents,
                                               std::function<void()> end, QObject* parent)
    : QObject(parent), m_documents(documents), m_end(std::move(end)) {
  m_sessionCheck.setInterval(kSessionCheckInterval);
  connect(&m_sessionCheck, &QTimer::timeout, this, &ApplicationTermination::endIfNothingRemains);
  connect(&m_documents, &platform::ui::DocumentController::documentRemoved, this,
          &ApplicationTermination::checkLater);
  qApp->installEventFilter(this);
}

bool ApplicationTermination::eventFilter(QObject* watched, QEvent* event) {
  // A window that closes is hidden; one that is only minimised stays visible.
  if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
    checkLater();
  return false;
}

void ApplicationTermination::checkLater() {
  if (m_checkPending || m_ended) return;
  m_checkPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_checkPending = false;
        endIfNothingRemains();
      },
      Qt::QueuedConnection);
}

bool ApplicationTermination::windowShows() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::ranges::any_of(windows, [](const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && !window->parentWidget() && window->testAttribute(Qt::WA_QuitOnClose) &&
           (type == Qt::Window || type == Qt::Dialog);
  });
}

bool ApplicationTermination::sessionWaits() const {
  return std::ranges::any_of(m_documents.documents(), [](const auto& document) {
    if (qobject_cast<Keel2DifftoolDocument*>(document.get())) return true;
    const auto* merge = qobject_cast<Keel2MergeDocument*>(document.get());
    return merge && std::ranges::any_of(merge->metadata(), &MergeToolMetaData::isAwaited);
  });
}

void ApplicationTermination::endIfNothingRemains() {
  // A Quit under way ends the application itself, or is cancelled.
  if (m_quitting || m_ended || windowShows()) {
    m_sessionCheck.stop();
    return;
  }
  if (sessionWaits()) {
    if (!m_sessionCheck.isActive()) m_sessionCheck.start();
    return;
  }
  m_sessionCheck.stop();
  end();
}

void ApplicationTermination::quit() {
  if (m_quitting || m_ended) return;
  m_quitting = true;
  closeNextDocument();
}

void ApplicationTermination::closeNextDocument() {
  const auto& open = m_documents.documents();
  if (open.empty()) {
    end();
    return;
  }
  const std::shared_ptr<platform::ui::Document> document = open.front();
  // What the question is about comes forward with it.
  if (document->isEdited()) document->showWindows();
  const std::weak_ptr<platform::ui::Document> asked = document;
  // The guard is made in the capture and moved on with the callback, never
  // copied and dropped beside it.
  document->canClose([self = QPointer<ApplicationTermination>(this), asked](bool mayClose) {
    if (!self || !self->m_quitting) return;
    const std::shared_ptr<platform::ui::Document> held = asked.lock();
    if (!mayClose) {
      self->m_quitting = false;
      return;
    }
    if (held) {
      held->close();
      // A document that stays in the list would be asked for ever.
      if (std::ranges::find(self->m_documents.documents(), held) != self->m_documents.documents().end()) {
        self->m_quitting = false;
        return;
      }
    }
    self->closeNextDocument();
  });
}

void ApplicationTermination::end() {
  if (m_ended) return;
  m_ended = true;
  m_quitting = false;
  m_end();
}

}  // namespace vantry::app
