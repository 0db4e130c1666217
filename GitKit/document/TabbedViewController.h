#pragma once

namespace vantry {

// A view controller of a tab view controller's items that wants to hear
// when the tab view controller is about to appear.
class TabbedViewController {
 public:
  virtual ~TabbedViewController() = default;

  virtual void willPresentTabViewController() = 0;
};

}  // namespace vantry
