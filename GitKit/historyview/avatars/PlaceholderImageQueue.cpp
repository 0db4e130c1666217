/*
 * Chains each new drawing operation behind the queued ones with equal initials, while operations
 * with different initials get no dependency on each other.
 */
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"

#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"

namespace vantry {

PlaceholderImageQueue& PlaceholderImageQueue::shared() {
  // Never destroyed: its operations may be waiting for the main thread when
  // the process ends.
  static PlaceholderImageQueue* queue = new PlaceholderImageQueue;
  return *queue;
}

void PlaceholderImageQueue::addPlaceholderOperation(
    const std::shared_ptr<PlaceholderImageOperation>& operation) {
  const std::optional<QString> initials = operation->info()->initials();
  for (const std::shared_ptr<platform::Operation>& queued : operations()) {
    const auto placeholder = std::dynamic_pointer_cast<PlaceholderImageOperation>(queued);
    if (!placeholder) continue;
    const std::optional<QString> queuedInitials = placeholder->info()->initials();
    // Queued operations without initials are passed over: comparing two empty optionals gives
    // true, so the first test is what keeps such operations from being chained together.
    if (queuedInitials && queuedInitials == initials) operation->addDependency(placeholder);
  }
  addOperation(operation);
}

}  // namespace vantry
