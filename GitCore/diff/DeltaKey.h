#pragma once

#include "GitCore/git/OID.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantry {

// The identity of a delta for dictionaries and sets: kind, flags, both files
// in full and the truncation state, so a full delta and its placeholder have
// different keys while two loads of the same delta have the same one.
struct DeltaKey {
  std::int64_t type = 0;
  std::int64_t flags = 0;
  std::optional<QString> oldPath;
  std::optional<std::int64_t> oldSize;
  std::optional<std::int64_t> oldFlags;
  std::optional<std::int64_t> oldMode;
  std::optional<OID> oldOID;
  std::optional<QString> newPath;
  std::optional<std::int64_t> newSize;
  std::optional<std::int64_t> newFlags;
  std::optional<std::int64_t> newMode;
  std::optional<OID> newOID;
  bool isTruncated = false;

  // Deterministic over the thirteen fields in order.
  std::int64_t hashValue() const;

  friend bool operator==(const DeltaKey&, const DeltaKey&) = default;
};

inline size_t qHash(const DeltaKey& key, size_t seed = 0) { return size_t(key.hashValue()) ^ seed; }

}  // namespace vantry

template <>
struct std::hash<vantry::DeltaKey> {
  size_t operator()(const vantry::DeltaKey& key) const noexcept { return size_t(key.hashValue()); }
};
