/*
 * Copies a libgit2 delta record into the five lite fields and derives the dictionary key, the hash
 * and the coded form from them. The conversions of File and DeltaType do the reading of libgit2's
 * values; the later steps work from the fields and take no git_diff_delta.
 */
#include "GitCore/diff/DeltaLite.h"

#include "GitCore/diff/DiffHasher.h"

namespace vantry {

// The fields belong to the LiteDelta base, so an initializer list here could not name them. flags
// and similarity keep what the base gives them.
DeltaLite::DeltaLite(std::optional<File> oldSide, std::optional<File> newSide, DeltaType deltaType) {
  oldFile = std::move(oldSide);
  newFile = std::move(newSide);
  type = deltaType;
}

DeltaLite DeltaLite::fromLibGit(const git_diff_delta& delta) {
  DeltaLite lite;
  lite.flags = FileFlag::fromGitFlags(delta.flags);
  lite.oldFile = File::fromLibGit(delta.old_file);
  lite.newFile = File::fromLibGit(delta.new_file);
  lite.type = deltaTypeFromLibGit(delta.status);
  lite.similarity = double(delta.similarity);
  return lite;
}

// Similarity stays out of the key: two deltas that differ only there, say 80 and 95, share a key
// yet compare unequal. An absent side leaves its five optionals empty, which is distinct from a
// file of size 0.
DeltaKey makeDeltaKey(const LiteDelta& delta, bool isTruncated) {
  DeltaKey key;
  key.type = rawValue(delta.type);
  key.flags = delta.flags.rawValue();
  if (const auto& file = delta.oldFile) {
    key.oldPath = file->path;
    key.oldSize = file->size;
    key.oldFlags = file->flags.rawValue();
    key.oldMode = file->mode;
    key.oldOID = file->oid;
  }
  if (const auto& file = delta.newFile) {
    key.newPath = file->path;
    key.newSize = file->size;
    key.newFlags = file->flags.rawValue();
    key.newMode = file->mode;
    key.newOID = file->oid;
  }
  key.isTruncated = isTruncated;
  return key;
}

DeltaKey DeltaLite::deltaKey() const { return makeDeltaKey(*this, false); }

std::int64_t DeltaLite::hashValue() const {
  DiffHasher hasher;
  hasher.feed(flags.rawValue());
  hashOptionalFile(hasher, oldFile);
  hashOptionalFile(hasher, newFile);
  hasher.feed(rawValue(type));
  hasher.feed(similarity);
  return hasher.finalize();
}

namespace {

constexpr auto kDeltaLiteFields = std::tuple{
    requiredField("flags", &DeltaLite::flags),           ifPresentField("oldFile", &DeltaLite::oldFile),
    ifPresentField("newFile", &DeltaLite::newFile),      requiredField("type", &DeltaLite::type),
    requiredField("similarity", &DeltaLite::similarity),
};

}  // namespace

void DeltaLite::encode(Encoder& encoder) const { encodeFields(encoder, *this, kDeltaLiteFields); }

DeltaLite DeltaLite::decode(Decoder& decoder) { return decodeFields<DeltaLite>(decoder, kDeltaLiteFields); }

}  // namespace vantry
