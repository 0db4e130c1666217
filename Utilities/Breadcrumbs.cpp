/*
 * Passes breadcrumbs to the platform's crash reporter. The proxy turns typed levels, categories
 * and types into plain numbers and strings, and CrashReporter packs these into the platform's
 * record.
 */
#include "Utilities/Breadcrumbs.h"

#include "platform/CrashReporter.h"

namespace vantry {

// Relies on fatal having the highest number and on the levels below it leaving no gaps; fatal
// itself still passes.
std::optional<BreadcrumbLevel> breadcrumbLevelFromRaw(std::uint32_t raw) {
  if (raw > std::uint32_t(BreadcrumbLevel::fatal)) return std::nullopt;
  return BreadcrumbLevel(raw);
}

// Already optional, as the proxy's addBreadcrumb() takes its category, so it can be passed by
// reference without building a temporary.
const std::optional<BreadcrumbCategory>& BreadcrumbCategory::debug() {
  static const std::optional<BreadcrumbCategory> value{BreadcrumbCategory{QStringLiteral("debug")}};
  return value;
}

const std::optional<BreadcrumbCategory>& BreadcrumbCategory::encoding() {
  static const std::optional<BreadcrumbCategory> value{BreadcrumbCategory{QStringLiteral("encoding")}};
  return value;
}

const BreadcrumbType& BreadcrumbType::defaultType() {
  static const BreadcrumbType value{QStringLiteral("default")};
  return value;
}

const BreadcrumbType& BreadcrumbType::debug() {
  static const BreadcrumbType value{QStringLiteral("debug")};
  return value;
}

const BreadcrumbType& BreadcrumbType::info() {
  static const BreadcrumbType value{QStringLiteral("info")};
  return value;
}

void CrashReporter::addBreadcrumb(const QString& message, std::uint32_t level,
                                  const std::optional<QString>& category, const QString& type) {
  platform::Breadcrumb crumb;
  crumb.message = message;
  crumb.level = level;
  crumb.category = category;
  crumb.type = type;
  // The platform:: prefix matters: inside this class a bare CrashReporter names the class itself.
  platform::CrashReporter::addBreadcrumb(std::move(crumb));
}

void BreadcrumbProxy::addBreadcrumb(const QString& message, BreadcrumbLevel level,
                                    const std::optional<BreadcrumbCategory>& category,
                                    const BreadcrumbType& type) {
  std::optional<QString> categoryText;
  // A missing category stays missing and does not become an empty text.
  if (category) categoryText = category->rawValue;
  CrashReporter::addBreadcrumb(message, std::uint32_t(level), categoryText, type.rawValue);
}

}  // namespace vantry
