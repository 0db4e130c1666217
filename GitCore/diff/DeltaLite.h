#pragma once

#include "GitCore/diff/DeltaKey.h"
#include "GitCore/diff/LiteDelta.h"

#include <git2.h>

namespace vantry {

// A delta without its patch. Equal when all five fields are.
struct DeltaLite : LiteDelta {
  DeltaLite() = default;
  DeltaLite(std::optional<File> oldFile, std::optional<File> newFile, DeltaType type);
  // The lite fields of any delta; a full delta's patch stays behind.
  explicit DeltaLite(const LiteDelta& delta) : LiteDelta(delta) {}

  // From libgit2's delta record; a status outside 0 to 10 reads as
  // unmodified.
  static DeltaLite fromLibGit(const git_diff_delta& delta);

  DeltaKey deltaKey() const;
  std::int64_t hashValue() const;

  // Keys "flags", "oldFile", "newFile", "type", "similarity"; an absent
  // side is left out, and a missing or nil side reads as absent.
  void encode(Encoder& encoder) const;
  static DeltaLite decode(Decoder& decoder);

  friend bool operator==(const DeltaLite& a, const DeltaLite& b) { return a.sameLiteFields(b); }
};

inline size_t qHash(const DeltaLite& delta, size_t seed = 0) { return size_t(delta.hashValue()) ^ seed; }

// The key fields of a delta's sides (shared by both delta kinds).
DeltaKey makeDeltaKey(const LiteDelta& delta, bool isTruncated);

}  // namespace vantry
