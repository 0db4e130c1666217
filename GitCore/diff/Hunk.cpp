/*
 * Copies a hunk out of a libgit2 patch into values of its own, hashes hunks by their lines and
 * codes them through one field table. Line pointers are gathered in a fixed buffer and handed over
 * run by run to Line::appendFromLibGit, which appends the decoded lines in order. The list digest
 * and qHash both build on Hunk::hash.
 */
#include "GitCore/diff/Hunk.h"

#include "GitCore/diff/DiffHasher.h"
#include "Utilities/Coding.h"

#include <array>
#include <span>

namespace vantry {

Hunk Hunk::fromLibGit(git_patch* patch, std::int64_t hunkIndex) {
  Hunk hunk;
  const git_diff_hunk* header = nullptr;
  size_t lineCount = 0;
  // The result code is not read: a failed lookup shows as a null header.
  git_patch_get_hunk(&header, &lineCount, patch, size_t(hunkIndex));
  if (header == nullptr) return hunk;
  hunk.oldStart = header->old_start;
  hunk.oldLines = header->old_lines;
  hunk.newStart = header->new_start;
  hunk.newLines = header->new_lines;
  hunk.lines.reserve(lineCount);
  // The texts of each run of lines share one block: a run this long keeps
  // the count of allocations low while a string kept alone pins little.
  std::array<const git_diff_line*, 256> run;
  size_t runLength = 0;
  for (size_t j = 0; j < lineCount; ++j) {
    const git_diff_line* line = nullptr;
    git_patch_get_line_in_hunk(&line, patch, size_t(hunkIndex), j);
    if (line == nullptr) continue;
    run[runLength++] = line;
    // A full buffer is emptied before the next pointer is stored; 600 lines flush twice here and
    // leave 88 for the call after the loop.
    if (runLength == run.size()) {
      Line::appendFromLibGit(run, hunk.lines);
      runLength = 0;
    }
  }
  Line::appendFromLibGit(std::span(run.data(), runLength), hunk.lines);
  return hunk;
}

void Hunk::hash(DiffHasher& hasher) const {
  // The count marks where a hunk ends: without it, lines A, B | C and A | B, C would give a list
  // the same digest.
  hasher.feed(std::int64_t(lines.size()));
  for (const Line& line : lines) line.hash(hasher);
}

size_t qHash(const Hunk& hunk, size_t seed) {
  DiffHasher hasher;
  hunk.hash(hasher);
  return size_t(hasher.finalize()) ^ seed;
}

std::int64_t Hunk::hashValue(const std::vector<Hunk>& hunks) {
  DiffHasher hasher;
  hasher.feed(std::int64_t(hunks.size()));
  for (const Hunk& hunk : hunks) hunk.hash(hasher);
  return hasher.finalize();
}

QString Hunk::hashText(const std::vector<Hunk>& hunks) { return QString::number(hashValue(hunks)); }

namespace {

constexpr auto kHunkFields = std::tuple{
    requiredField("oldStart", &Hunk::oldStart), requiredField("oldLines", &Hunk::oldLines),
    requiredField("newStart", &Hunk::newStart), requiredField("newLines", &Hunk::newLines),
    requiredField("lines", &Hunk::lines),
};

}  // namespace

void Hunk::encode(Encoder& encoder) const { encodeFields(encoder, *this, kHunkFields); }

Hunk Hunk::decode(Decoder& decoder) { return decodeFields<Hunk>(decoder, kHunkFields); }

}  // namespace vantry
