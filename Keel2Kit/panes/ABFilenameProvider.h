#pragma once

#include <QString>

#include <array>

namespace vantry {

// A document that compares two plain files names its sides, so that each
// pane is coloured by the lexer of its own file.
class ABFilenameProvider {
 public:
  virtual ~ABFilenameProvider() = default;
  // Side A's file name, then side B's.
  virtual std::array<QString, 2> filenames() const = 0;
};

}  // namespace vantry
