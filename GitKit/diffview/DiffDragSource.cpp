/*
 * One table serves both directions, type to name and name to type, so the two stay each other's
 * inverse as long as a new case gets its row there.
 */
#include "GitKit/diffview/DiffDragSource.h"

#include <array>
#include <utility>

namespace vantry {

namespace {

const std::array<std::pair<DiffDragSourceType, const char*>, 5> kNames{{
    {DiffDragSourceType::unstaged, "unstaged"},
    {DiffDragSourceType::staged, "staged"},
    {DiffDragSourceType::stashed, "stashed"},
    {DiffDragSourceType::conflict, "conflict"},
    {DiffDragSourceType::commit, "commit"},
}};

}  // namespace

QString rawValue(DiffDragSourceType type) {
  for (const auto& [each, name] : kNames)
    if (each == type) return QString::fromLatin1(name);
  // Reached by a value without a row in the table; the result is a null string.
  return {};
}

std::optional<DiffDragSourceType> diffDragSourceTypeFromRawValue(const QString& rawValue) {
  for (const auto& [each, name] : kNames)
    if (rawValue == QLatin1String(name)) return each;
  return std::nullopt;
}

}  // namespace vantry
