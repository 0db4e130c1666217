#include "GitKit/difftext/HunkWithMiniRanges.h"

#include "GitCore/diff/GraphemeIndex.h"
#include "GitCore/diff/WordRanges.h"

namespace vantry {

namespace {

using platform::TextRange;

// Word ranges count characters; the text keeps UTF-16 offsets.
std::vector<TextRange> utf16Ranges(const QString& content, const std::vector<CharacterRange>& ranges) {
  std::vector<TextRange> result;
  if (ranges.empty()) return result;
  const GraphemeIndex index(content);
  result.reserve(ranges.size());
  for (const CharacterRange& range : ranges)
    result.push_back({index.utf16Offset(range.location), index.utf16Length(range.location, range.length)});
  return result;
}

}  // namespace

std::vector<HunkWithMiniRanges> HunkWithMiniRanges::make(const std::vector<Hunk>& hunks,
                                                         const IsCancelled& isCancelled) {
  std::vector<HunkWithMiniRanges> result;
  result.reserve(hunks.size());
  for (const Hunk& hunk : hunks) result.push_back({hunk, linesWithRanges(hunk, isCancelled)});
  return result;
}

std::vector<std::shared_ptr<LineWithMiniRanges>> HunkWithMiniRanges::linesWithRanges(
    const Hunk& hunk, const IsCancelled& isCancelled) {
  // The lines share one allocation, which each line's pointer keeps: a
  // hunk's lines are made, held and let go together, and an allocation a
  // line is what the builds on the pool's threads wait for each other at.
  auto block = std::make_shared<std::vector<LineWithMiniRanges>>();
  block->reserve(hunk.lines.size());
  for (const Line& line : hunk.lines) block->emplace_back(line);
  LineList lines;
  lines.reserve(block->size());
  for (LineWithMiniRanges& line : *block) lines.emplace_back(block, &line);
  const auto pairs = changedLinePairs(lines);
  if (pairs.empty()) return lines;
  if (isCancelled()) return {};
  for (const auto& [removed, added] : pairs) {
    if (!removed.empty() && isCancelled()) return {};
    for (size_t i = 0; i < removed.size(); ++i) {
      if (i > 0 && isCancelled()) return {};
      const QString& oldText = removed[i]->lineInput().content;
      const QString& newText = added[i]->lineInput().content;
      const WordRanges ranges = changedWordRanges(oldText, newText, false);
      removed[i]->setMiniDiffRanges(utf16Ranges(oldText, ranges.first));
      added[i]->setMiniDiffRanges(utf16Ranges(newText, ranges.second));
    }
  }
  return lines;
}

std::vector<std::pair<HunkWithMiniRanges::LineList, HunkWithMiniRanges::LineList>>
HunkWithMiniRanges::changedLinePairs(const LineList& lines) {
  std::vector<std::pair<LineList, LineList>> result;
  LineList removed;
  LineList added;
  const auto close = [&] {
    if (!removed.empty() && removed.size() == added.size()) result.emplace_back(removed, added);
    removed.clear();
    added.clear();
  };
  for (const auto& line : lines) {
    const LineOrigin origin = line->lineInput().lineOrigin;
    if (isDeletion(origin)) {
      // A deletion after additions starts the block's pairing over: only the
      // additions after the last deletion can pair.
      removed.push_back(line);
      added.clear();
    } else if (isAddition(origin)) {
      added.push_back(line);
    } else {
      close();
    }
  }
  close();
  return result;
}

platform::TextRange miniDiffMarkRange(const QString& content, platform::TextRange range) {
  if (range.length > 0) return range;
  if (range.location >= content.size()) return {range.location, 1};
  // One whole character, so a mark never splits a surrogate pair or a
  // cluster.
  const GraphemeIndex index(content);
  const qsizetype character = index.characterIndex(range.location);
  return {index.utf16Offset(character), index.utf16Length(character, 1)};
}

}  // namespace vantry
