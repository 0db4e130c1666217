/*
 * Gives a class that can name its repository controller shortcuts to that controller's repository
 * and refresh center. Each call asks for the controller anew, so nothing is cached and a
 * controller that has gone away turns requests into no-ops or empty results.
 */
#include "GitCore/repository/HasRepositoryController.h"

#include "GitCore/repository/RepositoryController.h"

namespace vantry {

std::shared_ptr<RefreshCenter> HasRepositoryController::refreshCenter() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller) return nullptr;
  return controller->delegate();
}

std::shared_ptr<Repository> HasRepositoryController::repository() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  return controller ? controller->repository() : nullptr;
}

// None means that nothing was subscribed and the handler will not be called; there is no later
// retry once a center exists.
std::optional<platform::Subscription> HasRepositoryController::observeRefresh(
    RefreshTrigger trigger, std::function<void(const platform::Notification&)> handler) const {
  const std::shared_ptr<RefreshCenter> center = refreshCenter();
  if (!center) return std::nullopt;
  return center->refreshPublisher(trigger).subscribe(std::move(handler));
}

std::optional<platform::Subscription> HasRepositoryController::observeDefaultRefresh(
    std::function<void(const platform::Notification&)> handler) const {
  return observeRefresh(RefreshTrigger::defaultTrigger, std::move(handler));
}

// The other overloads end here, filling in `programmatic` for whatever the caller left out.
// Without a center the request is dropped silently.
void HasRepositoryController::refresh(RefreshTrigger trigger, RefreshContext context) const {
  if (const std::shared_ptr<RefreshCenter> center = refreshCenter()) center->refresh(trigger, context);
}

void HasRepositoryController::refresh(RefreshTrigger trigger) const {
  refresh(trigger, RefreshContext::programmatic);
}

void HasRepositoryController::refresh(RefreshContext context) const {
  refresh(RefreshTrigger::programmatic, context);
}

void HasRepositoryController::refresh() const {
  refresh(RefreshTrigger::programmatic, RefreshContext::programmatic);
}

}  // namespace vantry
