#include "GitCore/diff/Hunk.h"

#include "GitCore/diff/DiffHasher.h"
#include "Utilities/Coding.h"

namespace vantry {

Hunk Hunk::fromLibGit(git_patch* patch, std::int64_t hunkIndex) {
  Hunk hunk;
  const git_diff_hunk* header = nullptr;
  size_t lineCount = 0;
  git_patch_get_hunk(&header, &lineCount, patch, size_t(hunkIndex));
  if (header == nullptr) return hunk;
  hunk.oldStart = header->old_start;
  hunk.oldLines = header->old_lines;
  hunk.newStart = header->new_start;
  hunk.newLines = header->new_lines;
  hunk.lines.reserve(lineCount);
  const Encoding utf8 = Encoding::utf8();
  for (size_t j = 0; j < lineCount; ++j) {
    const git_diff_line* line = nullptr;
    git_patch_get_line_in_hunk(&line, patch, size_t(hunkIndex), j);
    if (line != nullptr) hunk.lines.push_back(Line::fromLibGit(*line, utf8));
  }
  return hunk;
}

void Hunk::hash(DiffHasher& hasher) const {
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

void Hunk::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(oldStart, "oldStart");
  container->encode(oldLines, "oldLines");
  container->encode(newStart, "newStart");
  container->encode(newLines, "newLines");
  container->encode(lines, "lines");
}

Hunk Hunk::decode(Decoder& decoder) {
  auto container = decoder.container();
  Hunk hunk;
  hunk.oldStart = container->decode<std::int64_t>("oldStart");
  hunk.oldLines = container->decode<std::int64_t>("oldLines");
  hunk.newStart = container->decode<std::int64_t>("newStart");
  hunk.newLines = container->decode<std::int64_t>("newLines");
  hunk.lines = container->decode<std::vector<Line>>("lines");
  return hunk;
}

}  // namespace vantry
