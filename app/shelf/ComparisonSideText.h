#pragma once

#include "app/shelf/ShelfEntry.h"
#include "platform/RegularFileReader.h"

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

// A file of bytes that are no text: the pair is shown as binary.
struct BinarySide {
  QString fileName;
  bool operator==(const BinarySide&) const = default;
};

// A side's text once its comparison is in the pane: the pane holds it, with
// the other side's placeholder lines, and nothing else keeps a second copy
// of what may be a large file. Never a read's result.
struct ComparedText {
  bool operator==(const ComparedText&) const = default;
};

// One side of a comparison as read: no entry, its text, the failure, or a
// binary file; then the compared text. A side that fails is never compared
// as an empty text.
using SideText = std::variant<std::monostate, QString, SideReadFailure, BinarySide, ComparedText>;

// A clipping's text, or the file read whole (a regular file within the
// reader's bound only) and, unless it is binary, decoded in its detected
// encoding. Blocks on the
// disk: the comparison calls it on the shared pool. Any thread.
SideText readSideText(const std::optional<ShelfEntry>& entry);

// Why a file gave no bytes, in the words a side or a refused merge shows.
QString readFailureReason(const platform::RegularFileReadFailure& failure);

}  // namespace vantry::app
