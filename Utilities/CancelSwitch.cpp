/*
 * Builds the predicate a running block polls; neither factory's lambda captures anything, so the
 * task check happens afresh at each poll.
 */
#include "Utilities/CancelSwitch.h"

#include "platform/CancellationToken.h"

#include <utility>

namespace vantry {

CancelSwitch::CancelSwitch(std::function<bool()> predicate) : shouldCancel(std::move(predicate)) {}

CancelSwitch CancelSwitch::never() {
  return CancelSwitch([] { return false; });
}

CancelSwitch CancelSwitch::taskBased() {
  return CancelSwitch([] { return platform::CancellationToken::isCurrentCancelled(); });
}

}  // namespace vantry
