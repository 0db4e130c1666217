#pragma once

#include <QString>

#include <optional>

namespace vantry {

// What one index holds; the raw value names its tables in the index file.
enum class SearchCategory {
  message,
  file,
  reference,
};

inline QString rawValue(SearchCategory category) {
  switch (category) {
    case SearchCategory::message:
      return QStringLiteral("message");
    case SearchCategory::file:
      return QStringLiteral("file");
    case SearchCategory::reference:
      return QStringLiteral("reference");
  }
  return {};
}

inline std::optional<SearchCategory> searchCategory(const QString& rawValue) {
  for (SearchCategory category : {SearchCategory::message, SearchCategory::file, SearchCategory::reference})
    if (vantry::rawValue(category) == rawValue) return category;
  return std::nullopt;
}

}  // namespace vantry
