#pragma once

#include "platform/OperationQueue.h"

#include <mutex>

namespace vantry {

// A queue that runs one operation at a time, in the order they were added:
// each added operation depends on the one added before it while that one is
// still in the queue, so a later operation waits also when an earlier one is
// not yet ready.
class SerialOperationQueue : public platform::OperationQueue {
 public:
  SerialOperationQueue();

  void addOperation(std::shared_ptr<platform::Operation> operation) override;

 private:
  // Keeps concurrent adds from chaining two operations to the same predecessor.
  std::mutex m_addMutex;
};

}  // namespace vantry
