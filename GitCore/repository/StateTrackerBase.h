#pragma once

#include "GitCore/repository/HasRepositoryController.h"
#include "Utilities/Concurrency.h"

#include <memory>
#include <optional>

namespace vantry {

// Cached state recomputed lazily: a refresh notification of refreshTrigger()
// only marks it out of date, and the next reader recomputes it under the
// tracker's recursive lock (always taken before the repository lock).
//
// Make it with std::make_shared and call start() once, which subscribes to
// the refresh centre.
class StateTrackerBase : public HasRepositoryController,
                         public std::enable_shared_from_this<StateTrackerBase> {
 public:
  explicit StateTrackerBase(const std::shared_ptr<RepositoryController>& repositoryController);
  ~StateTrackerBase() override = default;

  std::shared_ptr<RepositoryController> repositoryController() const override {
    return m_repositoryController.lock();
  }

  bool needsToUpdate() const;
  void setNeedsToUpdate(bool value);

  // The notifications that mark the tracker out of date.
  virtual RefreshTrigger refreshTrigger() const { return RefreshTrigger::defaultTrigger; }

  void start();
  // Under the lock: when out of date, clears the flag and runs update().
  void updateIfNeeded();

 protected:
  virtual void update();
  RecursiveLock& lock() const { return m_lock; }

 private:
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::optional<platform::Subscription> m_refreshHelper;
  mutable RecursiveLock m_lock;
  bool m_needsToUpdate = true;
};

}  // namespace vantry
