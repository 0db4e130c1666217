/*
 * Converts a change kind between the enum, raw integers, libgit2 statuses, index entry states and
 * coded data. Incoming numbers pass through one range check, and its callers treat a failure
 * differently: the libgit2 conversion falls back to unmodified, decoding throws.
 */
#pragma once

#include "GitCore/git/IndexEntry.h"
#include "Utilities/Coding.h"

#include <git2.h>

#include <cstdint>
#include <optional>

namespace vantry {

// The kind of change of a delta; raw values are libgit2's git_delta_t.
enum class DeltaType : std::int64_t {
  // encode writes these numbers, so renumbering a kind would change the meaning of data already
  // encoded.
  unmodified = 0,
  added = 1,
  deleted = 2,
  modified = 3,
  renamed = 4,
  copied = 5,
  ignored = 6,
  untracked = 7,
  typeChange = 8,
  unreadable = 9,
  conflicted = 10,
};

// None outside 0 to 10.
inline std::optional<DeltaType> deltaTypeFromRawValue(std::int64_t rawValue) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 18446744073709551615, which
  // is above 10. A kind added after conflicted needs this bound raised.
  if (std::uint64_t(rawValue) > 10) return std::nullopt;
  return static_cast<DeltaType>(rawValue);
}
inline std::int64_t rawValue(DeltaType type) { return static_cast<std::int64_t>(type); }
// A libgit2 status outside the known range reads as unmodified.
inline DeltaType deltaTypeFromLibGit(git_delta_t status) {
  return deltaTypeFromRawValue(std::int64_t(status)).value_or(DeltaType::unmodified);
}

// The change kind an index entry state stands for.
inline DeltaType deltaType(IndexEntryStatus status) {
  switch (status) {
    case IndexEntryStatus::updated:
      return DeltaType::modified;
    case IndexEntryStatus::conflicted:
      return DeltaType::conflicted;
    case IndexEntryStatus::added:
      return DeltaType::added;
    case IndexEntryStatus::removed:
      return DeltaType::deleted;
    case IndexEntryStatus::upToDate:
      return DeltaType::unmodified;
  }
  // Reached only when status holds a value that is none of the enumerators above.
  return DeltaType::unmodified;
}

template <>
struct Coding<DeltaType> {
  static void encode(const DeltaType& type, Encoder& encoder) {
    encoder.singleValueContainer()->encode(rawValue(type));
  }
  // Strict where the libgit2 conversion is lenient: 11 throws here with the coding path and the
  // number, and is not read as unmodified.
  static DeltaType decode(Decoder& decoder) {
    auto container = decoder.singleValueContainer();
    const auto raw = container->decode<std::int64_t>();
    if (const auto type = deltaTypeFromRawValue(raw)) return *type;
    throw DecodingError::dataCorrupted(
        {container->codingPath(),
         QStringLiteral("Cannot initialize DeltaType from invalid Int value ") + QString::number(raw),
         {}});
  }
};

}  // namespace vantry
