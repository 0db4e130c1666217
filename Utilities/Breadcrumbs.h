#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

enum class BreadcrumbLevel : std::uint32_t {
  none = 0,
  debug = 1,
  info = 2,
  warning = 3,
  error = 4,
  fatal = 5
};

// 0 to 5 give a level; anything larger gives none.
std::optional<BreadcrumbLevel> breadcrumbLevelFromRaw(std::uint32_t raw);

// A category of breadcrumbs; any text makes one.
struct BreadcrumbCategory {
  QString rawValue;
  bool operator==(const BreadcrumbCategory&) const = default;
  // Optional so that they pass straight where a category is optional.
  static const std::optional<BreadcrumbCategory>& debug();
  static const std::optional<BreadcrumbCategory>& encoding();
};

struct BreadcrumbType {
  QString rawValue;
  bool operator==(const BreadcrumbType&) const = default;
  static const BreadcrumbType& defaultType();  // "default"
  static const BreadcrumbType& debug();
  static const BreadcrumbType& info();
};

struct CrashReporter {
  // Adds one breadcrumb with the crash reporter's own level numbers (0 to 5);
  // a breadcrumb without a category carries none, not an empty one.
  static void addBreadcrumb(const QString& message, std::uint32_t level,
                            const std::optional<QString>& category, const QString& type);
};

struct BreadcrumbProxy {
  static void addBreadcrumb(const QString& message, BreadcrumbLevel level,
                            const std::optional<BreadcrumbCategory>& category, const BreadcrumbType& type);
};

}  // namespace vantry
