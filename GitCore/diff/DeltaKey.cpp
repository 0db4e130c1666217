#include "GitCore/diff/DeltaKey.h"

#include "GitCore/diff/DiffHasher.h"

namespace vantry {

namespace {

template <class T>
void feedOptional(DiffHasher& hasher, const std::optional<T>& value) {
  hasher.feed(value.has_value());
  if (!value) return;
  if constexpr (std::is_same_v<T, OID>) {
    // The id's bytes: its text would cost an allocation for every look-up,
    // and a text update looks a delta up several times.
    hasher.feedBytes(value->get()->id, GIT_OID_RAWSZ);
  } else {
    hasher.feed(*value);
  }
}

}  // namespace

std::int64_t DeltaKey::hashValue() const {
  DiffHasher hasher;
  hasher.feed(type);
  hasher.feed(flags);
  feedOptional(hasher, oldPath);
  feedOptional(hasher, oldSize);
  feedOptional(hasher, oldFlags);
  feedOptional(hasher, oldMode);
  feedOptional(hasher, oldOID);
  feedOptional(hasher, newPath);
  feedOptional(hasher, newSize);
  feedOptional(hasher, newFlags);
  feedOptional(hasher, newMode);
  feedOptional(hasher, newOID);
  hasher.feed(isTruncated);
  return hasher.finalize();
}

}  // namespace vantry
