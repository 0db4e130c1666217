#pragma once

#include "GitCore/diff/Hunk.h"

#include <QHashFunctions>
#include <QString>

#include <git2.h>

#include <vector>

namespace vantry {

// The patch of one changed file: its hunks and a digest text that stands for
// the whole patch. For a patch read from libgit2 the digest is the 40
// lower-case hexadecimal digits of the SHA-1 of the patch text; for one
// assembled from callbacks or a placeholder it is Hunk::hashText of the
// hunks. It may be empty.
//
// Equal when hunks and digest are; hashed by the digest alone.
struct Patch {
  std::vector<Hunk> hunks;
  QString hashString;

  // Reads every hunk of a libgit2 patch that the caller owns (and frees).
  // Never fails: no patch text gives an empty digest.
  static Patch fromLibGit(git_patch* patch);

  // Keys "hunks", "hashString".
  void encode(Encoder& encoder) const;
  static Patch decode(Decoder& decoder);

  friend bool operator==(const Patch&, const Patch&) = default;
};

inline size_t qHash(const Patch& patch, size_t seed = 0) { return qHash(patch.hashString, seed); }

}  // namespace vantry
