#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributeKey.h"
#include "platform/AttributedString.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// "keel2Resplit": marks a re-joined block that is aligned once more; every
// mark has its own UUID text.
platform::AttributeKey keel2ResplitKey();

// Blocks larger than this are not realigned line by line and keep the plain
// line diff, so that no comparison waits on a quadratic alignment: at most
// this many lines a side, this many line pairs, and this many pairs of
// characters compared.
inline constexpr qsizetype kMaximumAlignedLinesPerSide = 2000;
inline constexpr qsizetype kMaximumAlignedLinePairs = 1'000'000;
inline constexpr qsizetype kMaximumAlignedCharacterPairs = 200'000'000;

// Whether two blocks are small enough for the line alignment.
// The blocks' lines are those splitIntoLines cuts, counted without cutting them.
bool isAlignable(QStringView left, QStringView right);

// The number of LF line breaks of `text`.
std::int64_t lineBreakCount(QStringView text);

// One modification block of one side.
// A modification block of one side. A block of more lines than the
// alignment takes is never aligned, so its text is left empty.
struct ResplitBlock {
  platform::TextRange range;
  QString text;
  std::int64_t lineBreakCount = 0;
};

struct Replacement {
  std::int64_t index = 0;
  platform::TextRange lhsRange;
  platform::AttributedString lhsReplacement;
  platform::TextRange rhsRange;
  platform::AttributedString rhsReplacement;

  friend bool operator==(const Replacement&, const Replacement&) = default;
};

// Realigns, line by line, every pair of modification blocks whose sides have
// different numbers of lines, re-joins small or similar neighbouring
// insertions and removals into modifications, and renumbers the segments of
// both texts 0, 1, 2, ... in step. Edits both texts in place; the block
// alignments run concurrently on the shared thread pool.
void resplit(platform::AttributedString& left, platform::AttributedString& right);

// Renumbers the segments 0, 1, 2, ... along the text with new segment
// objects, joining neighbouring runs of one type.
void renumberSegments(platform::AttributedString& text);

// The number and run of the segment after `index` (or the one after a
// context segment) of type `type` whose line count fits `lineCount`.
std::optional<std::pair<std::int64_t, platform::TextRange>> restitchPartner(
    const platform::AttributedString& text, SegmentType type, std::int64_t index, std::int64_t lineCount);

std::vector<Replacement> computeReplacements(const std::vector<ResplitBlock>& leftBlocks,
                                             const std::vector<ResplitBlock>& rightBlocks);
void rejoinRestitchCandidates(platform::AttributedString& left, platform::AttributedString& right);

}  // namespace vantry
