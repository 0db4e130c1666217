#pragma once

#include <QString>

#include <optional>

namespace vantry {

// A feature toggle kept in the standard user defaults under
// "featureToggle." followed by its raw value.
class Feature {
 public:
  enum Value { search, gpg };

  // Implicit, so that `Feature::gpg` is a Feature where one is expected.
  constexpr Feature(Value value) : m_value(value) {}

  // "search" or "gpg"; none for any other text.
  static std::optional<Feature> fromRawValue(const QString& rawValue);

  QString rawValue() const;
  // The key of the toggle in the standard user defaults.
  QString defaultsKey() const;
  constexpr Value value() const { return m_value; }

  // Read at each call; false when the toggle is not stored.
  bool isOn() const;

  friend constexpr bool operator==(Feature, Feature) = default;

 private:
  Value m_value;
};

}  // namespace vantry
