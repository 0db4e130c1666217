#pragma once

#include <optional>

namespace vantry {

// What a diff drag carries from where it starts.
enum class DiffDragSourceType { unstaged, staged, stashed, conflict, commit };

// A view from which a diff drag can start; the window's drop target reads
// the source's type from the dragging source.
class DiffDragSource {
 public:
  virtual ~DiffDragSource() = default;

  virtual std::optional<DiffDragSourceType> diffDragSourceType() const = 0;
};

}  // namespace vantry
