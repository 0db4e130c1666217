#pragma once

#include "platform/Published.h"

namespace vantry {

class Delta;

// What the notice of a cut-short file needs of the controller of the diff
// text it lies in: whether the user is scrolling, a counter that moves on
// every update of the text, and the request for a file's whole patch.
// Main thread.
class UntruncationController {
 public:
  virtual ~UntruncationController() = default;

  virtual bool isScrolling() const = 0;
  // Each hands out its current value first, then every change.
  virtual platform::Publisher<bool> isScrollingPublisher() const = 0;
  virtual platform::Publisher<int> diffTextUpdateCounterPublisher() const = 0;

  // Asks for the whole patch of `delta`, a file shown cut short. The same
  // file may be asked for again while the first answer is on its way.
  virtual void untruncateDelta(const Delta& delta) = 0;
};

}  // namespace vantry
