#pragma once

#include "GitCore/repository/RefreshTrigger.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class RefreshCenter;
class Repository;
class RepositoryController;

// Anything that can reach a repository controller, and through it the
// refresh centre of the controller's document.
class HasRepositoryController {
 public:
  virtual ~HasRepositoryController() = default;

  virtual std::shared_ptr<RepositoryController> repositoryController() const = 0;
  // The controller's delegate; null without controller or delegate.
  virtual std::shared_ptr<RefreshCenter> refreshCenter() const;

  // The controller's repository; null without a controller.
  std::shared_ptr<Repository> repository() const;

  // Calls `handler` on the main queue for every refresh notification of
  // `trigger`; none (nothing subscribed) without a refresh centre.
  std::optional<platform::Subscription> observeRefresh(
      RefreshTrigger trigger, std::function<void(const platform::Notification&)> handler) const;
  std::optional<platform::Subscription> observeDefaultRefresh(
      std::function<void(const platform::Notification&)> handler) const;

  // Forwarded to the refresh centre; nothing happens without one.
  void refresh(RefreshTrigger trigger, RefreshContext context) const;
  void refresh(RefreshTrigger trigger) const;
  void refresh(RefreshContext context) const;
  void refresh() const;
};

}  // namespace vantry
