#pragma once

#include "app/comparison/ShelfEntry.h"

#include <QString>

#include <optional>
#include <variant>

namespace vantry::app {

// Why one side's file gives no text: shown on that side, naming the file.
struct SideReadFailure {
  QString fileName;
  QString reason;
  bool operator==(const SideReadFailure&) const = default;
};

// One side of a comparison as read: no entry, its text, or the failure.
// A side that fails is never compared as an empty text.
using SideText = std::variant<std::monostate, QString, SideReadFailure>;

// A clipping's text, or the file read whole and decoded in its detected
// encoding. Main thread (the comparison reads its sides where it starts).
SideText readSideText(const std::optional<ShelfEntry>& entry);

}  // namespace vantry::app
