#pragma once

#include <QString>

#include <optional>

namespace vantry {

// What a diff drag carries from where it starts. Drop targets ask the
// dragging source for it; it never travels on the drag's data.
enum class DiffDragSourceType { unstaged, staged, stashed, conflict, commit };

// The case's name, as stored or compared.
QString rawValue(DiffDragSourceType type);
// Exactly the five names, case-sensitive; none for any other text.
std::optional<DiffDragSourceType> diffDragSourceTypeFromRawValue(const QString& rawValue);

// A view from which a diff drag can start; the window's drop target reads
// the source's type from the dragging source. None: nothing can be dragged
// from it at the moment, as if it were no diff drag source at all.
class DiffDragSource {
 public:
  virtual ~DiffDragSource() = default;

  virtual std::optional<DiffDragSourceType> diffDragSourceType() const = 0;
};

}  // namespace vantry
