/*
 * Gives a window access to its repository document and holds back tasks until there is one. Each
 * question reads document() afresh, so the answers follow the window when it changes hands.
 * perform() runs a task or queues it; a document or parent change starts a timer that ends in
 * runDeferredTasks(). If there is still no repository document by then, the queue stays as it is
 * and waits for another such change.
 */
#include "GitKit/document/RepositoryWindow.h"

#include "GitKit/difftext/ConflictShower.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "platform/ui/document/WindowController.h"

#include <QEvent>
#include <QTimer>

namespace vantry {

namespace {

// The destructor pops the context even when a task throws. Copying is barred because each copy
// would pop once more than was pushed.
struct PreparationScope {
  PreparationScope() { pushRefreshContext(RefreshContext::preparation); }
  ~PreparationScope() { popRefreshContext(); }
  PreparationScope(const PreparationScope&) = delete;
  PreparationScope& operator=(const PreparationScope&) = delete;
};

}  // namespace

RepositoryWindow::RepositoryWindow(QWidget* parent) : QWidget(parent) {}

RepositoryWindow::~RepositoryWindow() = default;

platform::ui::Document* RepositoryWindow::document() const {
  if (const platform::ui::WindowController* controller = platform::ui::WindowController::of(this))
    if (controller->document()) return controller->document();
  const QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
  const platform::ui::WindowController* parentController =
      parent ? platform::ui::WindowController::of(parent) : nullptr;
  return parentController ? parentController->document() : nullptr;
}

QWidget* RepositoryWindow::attachedSheet() const {
  // Looks at direct children, so a sheet parented to a widget inside the window is not found.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal) return child;
  return nullptr;
}

void RepositoryWindow::perform(bool inPreparation, std::function<void()> task) {
  auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document());
  if (!repositoryDocument) {
    // `inPreparation` is not kept: a queued task later runs in a preparation context whatever the
    // caller asked for.
    m_deferredTasks.push_back(std::move(task));
    return;
  }
  // The result is dropped; the call has the document provide its controller before the task needs
  // it.
  repositoryDocument->repositoryController();
  if (!inPreparation) {
    task();
    return;
  }
  const PreparationScope scope;
  task();
}

std::shared_ptr<RepositoryController> RepositoryWindow::repositoryController() const {
  auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document());
  return repositoryDocument ? repositoryDocument->repositoryController() : nullptr;
}

ConflictShower* RepositoryWindow::conflictShower() const { return dynamic_cast<ConflictShower*>(document()); }

void RepositoryWindow::openRepositoryPaths(const QStringList& paths) {
  if (auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document()))
    repositoryDocument->open(paths);
}

void RepositoryWindow::runDeferredTasks() {
  auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document());
  if (!repositoryDocument) return;
  repositoryDocument->repositoryController();
  // Tasks queued while these run wait for the next run.
  std::vector<std::function<void()>> tasks = std::move(m_deferredTasks);
  // A moved-from vector is valid but its content is unspecified; clearing makes sure no task stays
  // queued for a second run.
  m_deferredTasks.clear();
  for (const auto& task : tasks) {
    const PreparationScope scope;
    task();
  }
}

void RepositoryWindow::documentDidChange() {
  if (auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document())) {
    repositoryDocument->repositoryController();
    scheduleDeferredTasks(kRepositoryDocumentDelay);
    return;
  }
  scheduleDeferredTasks(kOtherChangeDelay);
}

void RepositoryWindow::changeEvent(QEvent* event) {
  // A new parent can bring a new document, since document() falls back on the parent window.
  if (event->type() == QEvent::ParentChange) scheduleDeferredTasks(kOtherChangeDelay);
  QWidget::changeEvent(event);
}

// Timers are not merged or cancelled. After a parent change and then a repository document, the
// run at 200 ms empties the queue and the one at 2000 ms finds nothing to do.
void RepositoryWindow::scheduleDeferredTasks(std::chrono::milliseconds delay) {
  // The timer belongs to the window, so a run never outlives it.
  QTimer::singleShot(delay, this, [this] { runDeferredTasks(); });
}

}  // namespace vantry
