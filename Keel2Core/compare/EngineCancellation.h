#pragma once

#include "platform/CancellationToken.h"

#include <optional>

namespace vantry {

// Whether the task running the engine on this thread was cancelled, checked
// between the engine's passes: when it was, the debug log says which engine
// stopped before which pass ("two-way compare", "segments"), and the caller
// returns no result. Never true outside a task.
bool stopsOnCancellation(const char* engine, const char* pass);

// Installs the token that was current where work was handed to another
// pool thread, so that the engine's own helpers stop with their caller;
// nothing when there was none.
class InheritedCancellation {
 public:
  explicit InheritedCancellation(const std::optional<platform::CancellationToken>& token) {
    if (token) m_scope.emplace(*token);
  }

 private:
  std::optional<platform::CancellationToken::Scope> m_scope;
};

}  // namespace vantry
