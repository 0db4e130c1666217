#pragma once

#include "platform/Operation.h"

#include <memory>
#include <vector>

namespace platform {

// Runs the operations added to it on worker threads of its own, at most
// `maxConcurrentOperationCount()` at a time. Among the operations that are
// ready, the one added first starts first. An operation holds its slot from
// its start until it reports finished, also after `start()` has returned, and
// leaves the queue when it reports finished.
//
// Destroying the queue waits until every operation in it has finished, so an
// operation must not destroy its own queue, and a thread that an operation
// waits for must not destroy it either.
class OperationQueue {
 public:
  // Lets the queue choose: one slot per processor.
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  OperationQueue();
  virtual ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  // Any negative count means the default; 0 starts nothing until raised.
  int maxConcurrentOperationCount() const;
  void setMaxConcurrentOperationCount(int count);

  // Adding an operation that is already in a queue, executing or finished is
  // a programming error.
  virtual void addOperation(std::shared_ptr<Operation> operation);

  // The operations not yet finished, in the order they were added.
  std::vector<std::shared_ptr<Operation>> operations() const;
  int operationCount() const;

  void cancelAllOperations();
  // Blocks the calling thread until the queue holds no operation.
  void waitUntilAllOperationsAreFinished();

 protected:
  // The operation added last among those still in the queue, or null.
  std::shared_ptr<Operation> lastOperation() const;

 private:
  class State;
  // Shared with the observers on the queued operations, which hold it weakly.
  std::shared_ptr<State> m_state;
};

}  // namespace platform
