#pragma once

#include "platform/Subscription.h"

#include <functional>
#include <memory>

namespace vantry {

class ChangesetContext;
class DiffTextViewController;

// Narrows the diff text of `controller` to the paths `context` has picked
// for the controller's kind of diff, at once and at every change; no entry
// for that kind shows every file. `willChange` runs just before the shown
// paths change. A value that arrives before the controller has its diff
// text controller is not kept: the next appearance follows afresh. Holds
// the controller weakly. Main thread.
platform::Subscription followSelectedRelativePaths(ChangesetContext& context,
                                                   std::weak_ptr<DiffTextViewController> controller,
                                                   std::function<void()> willChange);

}  // namespace vantry
