#pragma once

#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class RepositoryController;

// The two trackers a commit's chips are read from, the references and the
// conflict sides, followed together. Each hands over its state at once when
// subscribed to; `changed` hears only what they publish after that, and
// nothing once the observer is gone, even from a publication under way
// that removed it.
class ReferenceTrackersObserver {
 public:
  ReferenceTrackersObserver(const RepositoryController& controller, std::function<void()> changed);

 private:
  struct Listener {
    std::function<void()> changed;
    bool subscribing = true;
  };

  std::shared_ptr<Listener> m_listener;
  std::optional<platform::Subscription> m_references;
  std::optional<platform::Subscription> m_conflicts;
};

}  // namespace vantry
