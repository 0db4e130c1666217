#pragma once

namespace vantry {

class Keel2ViewController;

// A window or window controller that can hand out the compare view inside
// it; null when it shows none.
class HasKeel2ViewController {
 public:
  virtual ~HasKeel2ViewController() = default;
  virtual Keel2ViewController* keel2ViewController() const = 0;
};

}  // namespace vantry
