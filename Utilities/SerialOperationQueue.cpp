/*
 * Chains each operation to the queue's last one when added.
 */
#include "Utilities/SerialOperationQueue.h"

namespace vantry {

SerialOperationQueue::SerialOperationQueue() { setMaxConcurrentOperationCount(1); }

void SerialOperationQueue::addOperation(std::shared_ptr<platform::Operation> operation) {
  if (!operation) return;
  // Held through the add below, so lookup and insertion are one step.
  std::lock_guard lock(m_addMutex);
  if (auto last = lastOperation()) operation->addDependency(std::move(last));
  platform::OperationQueue::addOperation(std::move(operation));
}

}  // namespace vantry
