#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vantry {

// A document that compares two plain files names its sides, so that each
// pane is coloured by the lexer of its own file.
class ABFilenameProvider {
 public:
  virtual ~ABFilenameProvider() = default;
  // Side A's file name, then side B's; none for a side without a file.
  virtual std::array<std::optional<QString>, 2> filenames() const = 0;
};

}  // namespace vantry
