#pragma once

#include "platform/ui/dialogs/AlertPresenter.h"

#include <QString>

#include <optional>

namespace vantry {

// The warning shown before a merge whose file already held text that looks
// like conflict markers: the merged contents may be wrong. `path` is the
// loaded file's; only its name is shown.
platform::ui::Alert preexistingConflictMarkersAlert(const std::optional<QString>& path);

}  // namespace vantry
