/*
 * Maps toggles to their raw text and reads their state under a defaults key built from it, such as
 * "featureToggle.gpg".
 */
#include "Utilities/Feature.h"

#include "platform/UserDefaults.h"

namespace vantry {

// The match is case-sensitive: "GPG" gives none.
std::optional<Feature> Feature::fromRawValue(const QString& rawValue) {
  if (rawValue == QLatin1String("search")) return Feature(search);
  if (rawValue == QLatin1String("gpg")) return Feature(gpg);
  return std::nullopt;
}

QString Feature::rawValue() const {
  switch (m_value) {
    case search:
      return QStringLiteral("search");
    case gpg:
      return QStringLiteral("gpg");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString Feature::defaultsKey() const { return QStringLiteral("featureToggle.") + rawValue(); }

bool Feature::isOn() const { return platform::UserDefaults::standard().boolValue(defaultsKey()); }

}  // namespace vantry
