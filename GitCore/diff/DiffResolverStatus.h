#pragma once

#include <QString>

#include <optional>

namespace vantry {

// Whether a delta list covers the whole diff or was cut once the visible
// lines were populated (a complete list follows).
enum class DiffResolverStatus { visibleLines, full };

inline QString rawValue(DiffResolverStatus status) {
  return status == DiffResolverStatus::full ? QStringLiteral("full") : QStringLiteral("visibleLines");
}
// Exact texts only.
inline std::optional<DiffResolverStatus> diffResolverStatusFromRawValue(const QString& text) {
  if (text == QLatin1String("visibleLines")) return DiffResolverStatus::visibleLines;
  if (text == QLatin1String("full")) return DiffResolverStatus::full;
  return std::nullopt;
}

}  // namespace vantry
