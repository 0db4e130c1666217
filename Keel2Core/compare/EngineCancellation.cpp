/*
 * Checks the current task's cancellation token between passes, and logs only when it tells the
 * caller to stop.
 */
#include "Keel2Core/compare/EngineCancellation.h"

#include "Utilities/Logging.h"

namespace vantry {

bool stopsOnCancellation(const char* engine, const char* pass) {
  if (!platform::CancellationToken::isCurrentCancelled()) return false;
  logDebug(nullptr, "The %{public}s stopped on cancellation before %{public}s", engine, pass);
  return true;
}

}  // namespace vantry
