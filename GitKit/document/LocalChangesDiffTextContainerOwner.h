#pragma once

#include <memory>

namespace vantry {

class DiffTextContainerViewController;

// A document that keeps the one container of its working-copy diff text,
// so that every view embedding that diff shows the same container and
// view controller. Main thread.
class LocalChangesDiffTextContainerOwner {
 public:
  virtual ~LocalChangesDiffTextContainerOwner() = default;

  // Null until the first embedding stored one.
  virtual std::shared_ptr<DiffTextContainerViewController> localChangesDiffTextContainerViewController()
      const = 0;
  virtual void setLocalChangesDiffTextContainerViewController(
      std::shared_ptr<DiffTextContainerViewController> container) = 0;
};

}  // namespace vantry
