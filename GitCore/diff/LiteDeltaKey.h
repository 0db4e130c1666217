#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

// The identity of a delta by kind and paths; equality only.
struct LiteDeltaKey {
  std::int64_t type = 0;
  std::optional<QString> oldPath;
  std::optional<QString> newPath;

  friend bool operator==(const LiteDeltaKey&, const LiteDeltaKey&) = default;
};

}  // namespace vantry
