/*
 * Finds the repository controller, refresh centre, changeset context, window or document behind a
 * widget or window controller. Where links are consulted, a link set on a view ends the search,
 * even when its controller has died. Otherwise the search goes by window, and the repository and
 * refresh look-ups recurse through parent windows before they ask the window's own controller. The
 * changeset look-ups fall back on repositoryController() and the delegate of what it returns, so a
 * change in its search order changes their answers too.
 */
#include "GitKit/document/RepositoryLookups.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "platform/ui/document/DocumentController.h"
#include "platform/ui/document/WindowController.h"

#include <QVariant>

#include <algorithm>
#include <utility>

namespace vantry {

namespace {

const char* const kWindowControllerLink = "vantry.windowControllerLink";

// The window a window is a sheet or a child of; sheets and child windows
// are both windows with a parent here.
const QWidget* parentWindow(const QWidget* window) {
  // The parent may be a widget deep inside the other window, so its window() is taken. Expects a
  // window: for an inner widget it would answer that widget's own window.
  return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// The link the widget or a view around it holds, and whether one was set:
// a link whose controller is gone is still a link.
std::pair<bool, platform::ui::WindowController*> findLink(const QWidget* widget) {
  // The window itself is still examined, then the walk stops. For a label in a view in a sheet it
  // reads label, view and sheet, but not the window the sheet belongs to.
  for (const QWidget* each = widget; each; each = each->isWindow() ? nullptr : each->parentWidget()) {
    const QVariant link = each->property(kWindowControllerLink);
    // A property that was not set reads as an invalid QVariant, while a link to a deleted
    // controller is a valid one holding a null QPointer. That gives {true, nullptr}, which callers
    // must tell apart from {false, nullptr}.
    if (link.isValid())
      return {true, qobject_cast<platform::ui::WindowController*>(link.value<QPointer<QObject>>().data())};
  }
  return {false, nullptr};
}

}  // namespace

void linkWindowController(QWidget* view, platform::ui::WindowController* controller) {
  // A null controller still makes a valid property, and so a link that answers nothing instead of
  // clearing an earlier one.
  view->setProperty(kWindowControllerLink, QVariant::fromValue(QPointer<QObject>(controller)));
}

platform::ui::WindowController* linkedWindowController(const QWidget* widget) {
  return findLink(widget).second;
}

std::shared_ptr<RepositoryController> repositoryController(const platform::ui::WindowController* controller) {
  if (!controller) return nullptr;
  for (const std::shared_ptr<platform::ui::Document>& document :
       platform::ui::DocumentController::shared().documents()) {
    const auto* holder = dynamic_cast<const HasRepositoryController*>(document.get());
    if (!holder) continue;
    const std::vector<platform::ui::WindowController*> controllers = document->windowControllers();
    // The first holder that lists the controller decides, even if its answer is null; the fallback
    // below is then not reached.
    if (std::ranges::find(controllers, controller) != controllers.end())
      return holder->repositoryController();
  }
  // Covers a controller that knows its document while no listed document names the controller
  // among its own.
  if (const auto* holder = dynamic_cast<const HasRepositoryController*>(controller->document()))
    return holder->repositoryController();
  return nullptr;
}

std::shared_ptr<RepositoryController> repositoryController(const QWidget* widget) {
  if (!widget) return nullptr;
  // Returns even when the linked controller is null, so a view whose controller is gone does not
  // pick up the repository of the window around it.
  if (const auto [linked, controller] = findLink(widget); linked) return repositoryController(controller);
  const QWidget* window = widget->window();
  // The recursion asks the outermost window first: for a sheet on a sheet on a window, the
  // window's answer wins over both sheets. It also honours a link set on a parent window itself.
  if (const QWidget* parent = parentWindow(window))
    if (std::shared_ptr<RepositoryController> found = repositoryController(parent)) return found;
  if (std::shared_ptr<RepositoryController> found =
          repositoryController(platform::ui::WindowController::of(window)))
    return found;
  // Comes last, so an entry in the table counts just when the parents and the window controller
  // gave nothing.
  return RepositoryWindowManager::shared().controller(window);
}

RefreshCenter* refreshCenter(const QWidget* widget) {
  if (!widget) return nullptr;
  if (const auto [linked, controller] = findLink(widget); linked)
    return dynamic_cast<RefreshCenter*>(controller);
  const QWidget* window = widget->window();
  if (const QWidget* parent = parentWindow(window))
    if (RefreshCenter* found = refreshCenter(parent)) return found;
  return dynamic_cast<RefreshCenter*>(platform::ui::WindowController::of(window));
}

ChangesetContext* changesetContext(const QWidget* widget) {
  if (!widget) return nullptr;
  if (const auto [linked, controller] = findLink(widget); linked) return changesetContext(controller);
  const QWidget* window = widget->window();
  // Unlike the look-ups above, this one asks the window and its controller before its parents;
  // parents come in through repositoryController(window) below.
  if (auto* context = dynamic_cast<ChangesetContext*>(const_cast<QWidget*>(window))) return context;
  if (auto* context = dynamic_cast<ChangesetContext*>(platform::ui::WindowController::of(window)))
    return context;
  const std::shared_ptr<RepositoryController> controller = repositoryController(window);
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  // The cast gives null for no delegate or one of another class. The raw pointer does not keep the
  // document alive, since `delegate` lets go on return; callers must not store it.
  return dynamic_cast<RepositoryDocument*>(delegate.get());
}

ChangesetContext* changesetContext(const platform::ui::WindowController* controller) {
  if (!controller) return nullptr;
  if (auto* context =
          dynamic_cast<ChangesetContext*>(const_cast<platform::ui::WindowController*>(controller)))
    return context;
  const std::shared_ptr<RepositoryController> repository = repositoryController(controller);
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      repository ? repository->delegate() : nullptr;
  return dynamic_cast<RepositoryDocument*>(delegate.get());
}

RepositoryWindow* repositoryWindow(const QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* window = widget->window();
  if (const QWidget* parent = parentWindow(window))
    if (auto* found = qobject_cast<RepositoryWindow*>(const_cast<QWidget*>(parent))) return found;
  // Also reached when there is a parent window of another class.
  return qobject_cast<RepositoryWindow*>(window);
}

std::shared_ptr<RepositoryDocument> repositoryDocument(const HasRepositoryController& holder) {
  const std::shared_ptr<RepositoryController> controller = holder.repositoryController();
  if (!controller) return nullptr;
  return std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate());
}

std::shared_ptr<RepositoryController> WidgetRepositoryLink::repositoryController() const {
  return vantry::repositoryController(m_widget.data());
}

std::shared_ptr<RefreshCenter> WidgetRepositoryLink::refreshCenter() const {
  RefreshCenter* center = vantry::refreshCenter(m_widget.data());
  // Shares an empty owner, so the result is non-null but has a use count of 0 and keeps nothing
  // alive. A weak_ptr made from it is expired at once. The null test keeps "no centre" a plain
  // null pointer.
  return center ? std::shared_ptr<RefreshCenter>(std::shared_ptr<void>(), center) : nullptr;
}

}  // namespace vantry
