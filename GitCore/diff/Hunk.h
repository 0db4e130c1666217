#pragma once

#include "GitCore/diff/Line.h"

#include <git2.h>

#include <cstdint>
#include <vector>

namespace vantry {

// One hunk of a patch: where it lies in the old and new file (line numbers
// and counts) and its lines in libgit2's order.
//
// Two hunks are equal when their lines are; the four numbers take no part,
// and so they take no part in hashing either.
struct Hunk {
  std::int64_t oldStart = 0;
  std::int64_t oldLines = 0;
  std::int64_t newStart = 0;
  std::int64_t newLines = 0;
  std::vector<Line> lines;

  // Hunk `hunkIndex` of a libgit2 patch that the caller owns, its lines
  // decoded as UTF-8. A missing hunk gives zeros and no lines; a missing
  // line is left out. Never fails.
  static Hunk fromLibGit(git_patch* patch, std::int64_t hunkIndex);

  void hash(DiffHasher& hasher) const;
  // The hash of a list of hunks: its count, then each hunk. Deterministic,
  // so it may serve as a digest across processes.
  static std::int64_t hashValue(const std::vector<Hunk>& hunks);
  // That hash as signed decimal text: the digest of assembled patches.
  static QString hashText(const std::vector<Hunk>& hunks);

  // Keys "oldStart", "oldLines", "newStart", "newLines", "lines".
  void encode(Encoder& encoder) const;
  static Hunk decode(Decoder& decoder);

  friend bool operator==(const Hunk& a, const Hunk& b) { return a.lines == b.lines; }
};

size_t qHash(const Hunk& hunk, size_t seed = 0);

}  // namespace vantry
