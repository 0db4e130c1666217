#pragma once

#include "GitCore/diff/Delta.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry {

// The two paths a delta is followed by from one list of deltas to the next;
// a side that does not exist has none. An absent path equals only an absent
// path.
struct DeltaNames {
  std::optional<QString> oldPath;
  std::optional<QString> newPath;

  static DeltaNames of(const Delta& delta) {
    return {delta.oldFile ? std::optional(delta.oldFile->path) : std::nullopt,
            delta.newFile ? std::optional(delta.newFile->path) : std::nullopt};
  }

  friend bool operator==(const DeltaNames&, const DeltaNames&) = default;
};

}  // namespace vantry

template <>
struct std::hash<vantry::DeltaNames> {
  size_t operator()(const vantry::DeltaNames& names) const noexcept {
    // A presence marker before each path, so that (none, "a") and ("a", none)
    // hash apart.
    size_t seed = 0;
    for (const std::optional<QString>* path : {&names.oldPath, &names.newPath}) {
      seed = qHashMulti(seed, path->has_value(), path->value_or(QString()));
    }
    return seed;
  }
};
