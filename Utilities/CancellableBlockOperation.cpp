/*
 * Runs a block as a queue operation, handing it a switch tied to that operation's own
 * cancellation.
 */
#include "Utilities/CancellableBlockOperation.h"

#include <utility>

namespace vantry {

CancellableBlockOperation::CancellableBlockOperation(Block block) : m_block(std::move(block)) {}

void CancellableBlockOperation::main() {
  // Calling an empty std::function would throw, so an empty block ends here.
  if (isCancelled() || !m_block) return;
  std::weak_ptr<platform::Operation> weakSelf = weak_from_this();
  // The weak capture lets a block keep the switch without keeping the operation alive.
  const CancelSwitch cancelSwitch([weakSelf] {
    const auto self = weakSelf.lock();
    return self && self->isCancelled();
  });
  m_block(cancelSwitch);
}

std::shared_ptr<CancellableBlockOperation> addCancellable(platform::OperationQueue& queue,
                                                          CancellableBlockOperation::Block block) {
  auto operation = std::make_shared<CancellableBlockOperation>(std::move(block));
  queue.addOperation(operation);
  return operation;
}

}  // namespace vantry
