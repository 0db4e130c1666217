#pragma once

#include "Utilities/CancelSwitch.h"
#include "platform/Operation.h"
#include "platform/OperationQueue.h"

#include <functional>
#include <memory>

namespace vantry {

// An operation that runs one block, which polls the switch it is handed to
// end early once the operation is cancelled. Made with std::make_shared: the
// switch refers to the operation weakly and answers false once it is gone.
class CancellableBlockOperation : public platform::Operation {
 public:
  using Block = std::function<void(const CancelSwitch&)>;

  explicit CancellableBlockOperation(Block block);

 protected:
  // Does nothing when already cancelled; otherwise runs the block once.
  void main() override;

 private:
  const Block m_block;
};

// Makes a CancellableBlockOperation of `block`, adds it to `queue` and answers it.
std::shared_ptr<CancellableBlockOperation> addCancellable(platform::OperationQueue& queue,
                                                          CancellableBlockOperation::Block block);

}  // namespace vantry
