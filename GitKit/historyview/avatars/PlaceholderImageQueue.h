#pragma once

#include "platform/OperationQueue.h"

#include <memory>

namespace vantry {

class PlaceholderImageOperation;

// The one queue that draws initials placeholders.
class PlaceholderImageQueue final : public platform::OperationQueue {
 public:
  static PlaceholderImageQueue& shared();

  // Queues `operation` after every queued one for the same initials, so the
  // later ones find the first one's image instead of drawing it again.
  void addPlaceholderOperation(const std::shared_ptr<PlaceholderImageOperation>& operation);

 private:
  PlaceholderImageQueue() = default;
};

}  // namespace vantry
