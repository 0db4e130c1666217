/*
 * Joins a repository window to its document. Refresh requests go out with the current document as
 * their object, and refreshPublisher() lets back in just the notifications that carry that same
 * document. An event filter on the window turns showing, hiding and state changes into resumed or
 * paused watching, and new child windows into entries of RepositoryWindowManager. The document and
 * its repository controller are looked up at each use, so the controller can move to another
 * document without being set up again.
 */
#include "GitKit/document/RepositoryWindowController.h"

#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowManager.h"

#include <QChildEvent>
#include <QEvent>
#include <QPointer>

namespace vantry {

RepositoryWindowController::RepositoryWindowController(std::unique_ptr<QWidget> window, QObject* parent)
    : platform::ui::WindowController(std::move(window), parent) {
  // `this->` matters: the parameter of the same name hides the method and has already been moved
  // from.
  if (QWidget* own = this->window()) {
    own->installEventFilter(this);
    // Children made before the filter was installed sent their events unseen, so they are entered
    // here.
    for (QWidget* child : own->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isWindow()) registerSecondaryWindow(child);
  }
  connect(this, &WindowController::windowWillClose, this, [this] { pauseWatching(); });
}

RepositoryWindowController::~RepositoryWindowController() = default;

void RepositoryWindowController::refresh(RefreshTrigger trigger, RefreshContext context) {
  platform::ui::Document* current = document();
  if (!current) return;
  // The pointer to void still shares ownership of the document and holds its address as a
  // platform::ui::Document, the form refreshPublisher() compares with.
  postRefreshOnMain(trigger, context, std::static_pointer_cast<void>(current->shared_from_this()));
}

platform::Publisher<platform::Notification> RepositoryWindowController::refreshPublisher(
    RefreshTrigger trigger) {
  const QStringList names = trigger.notificationNames();
  // A trigger without notifications has nothing to observe, so its publisher stays silent.
  if (names.isEmpty()) return publishers::empty<platform::Notification>();
  // The document is read at every notification, so subscribers follow the
  // window to its next document without subscribing again.
  const QPointer<RepositoryWindowController> self(this);
  const platform::Publisher<platform::Notification> all(
      [names, self](platform::Publisher<platform::Notification>::Callback out) {
        // Shared because one observer is added for each name and all of them deliver to the same
        // callback.
        auto shared = std::make_shared<platform::Publisher<platform::Notification>::Callback>(std::move(out));
        std::vector<std::shared_ptr<platform::Subscription>> observations;
        for (const QString& name : names) {
          observations.push_back(std::make_shared<platform::Subscription>(
              platform::NotificationCenter::defaultCenter().addObserver(
                  name, nullptr, [self, shared](const platform::Notification& notification) {
                    // A subscription may outlive the controller; `self` is then null and the
                    // notification is dropped.
                    const platform::ui::Document* current = self ? self->document() : nullptr;
                    if (!current || !qobject_cast<const RepositoryDocument*>(current)) return;
                    // Compares addresses, so both sides must come from a platform::ui::Document
                    // pointer; a pointer to another base class could differ for the same object.
                    // What is passed on has a null object and keeps the name and user info.
                    if (notification.object.get() != static_cast<const void*>(current)) return;
                    (*shared)(platform::Notification{notification.name, nullptr, notification.userInfo});
                  })));
        }
        // Cancelling ends the observers of all the names together.
        return platform::Subscription([observations] {
          for (const auto& observation : observations) observation->cancel();
        });
      });
  // Throttling follows the merge, so a trigger with two names still gives one notification per
  // interval, not one for each name.
  return publishers::throttle(all, RepositoryDocument::kRefreshThrottle);
}

void RepositoryWindowController::updateWatchingForOcclusion() {
  const QWidget* own = window();
  if (!own) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  if (!controller || !controller->status()) return;
  // Both tests are needed, as Qt counts a minimised window as visible.
  if (own->isVisible() && !own->isMinimized())
    controller->status()->resumeWatching();
  else
    controller->status()->pauseWatching();
}

void RepositoryWindowController::pauseWatching() {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  if (controller && controller->status()) controller->status()->pauseWatching();
}

void RepositoryWindowController::registerSecondaryWindow(QWidget* secondary) {
  std::shared_ptr<RepositoryController> controller = repositoryController(this);
  // This works while the secondary window can still reach a repository through its own parents or
  // link. When neither side finds one, nothing is entered, and a later child event may try again.
  if (!controller) controller = vantry::repositoryController(secondary);
  if (controller) RepositoryWindowManager::shared().setController(secondary, controller);
}

void RepositoryWindowController::documentDidChange() {
  if (auto* repositoryWindow = qobject_cast<RepositoryWindow*>(window()))
    repositoryWindow->documentDidChange();
}

bool RepositoryWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window()) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        updateWatchingForOcclusion();
        break;
      // ChildAdded can arrive while the child is still being constructed, when the cast to QWidget
      // may fail; ChildPolished comes later and catches it. Handling both is harmless, since
      // setController() replaces an existing entry.
      case QEvent::ChildAdded:
      case QEvent::ChildPolished:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            child && child->isWindow())
          registerSecondaryWindow(child);
        break;
      default:
        break;
    }
  }
  // The event is passed on in each case, so watching it here does not keep it from the window.
  return platform::ui::WindowController::eventFilter(watched, event);
}

}  // namespace vantry
