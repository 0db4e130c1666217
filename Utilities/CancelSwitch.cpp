#include "Utilities/CancelSwitch.h"

#include "platform/CancellationToken.h"

#include <utility>

namespace vantry {

CancelSwitch::CancelSwitch(std::function<bool()> shouldCancel) : shouldCancel(std::move(shouldCancel)) {}

CancelSwitch CancelSwitch::never() {
  return CancelSwitch([] { return false; });
}

CancelSwitch CancelSwitch::taskBased() {
  return CancelSwitch([] { return platform::CancellationToken::isCurrentCancelled(); });
}

}  // namespace vantry
