/*
 * Builds three aligned pane texts row by row from the context ranges common to a merge's sides,
 * and decides whether that result beats a region merge already made. Ranges become per-pane
 * component lists, and one row index then walks all three lists, so they must stay equal in
 * length. Context rows are copied, while other rows go through a replaceable merge callback. The
 * choice between the two results compares their longest unmatched middle runs, and any failure to
 * build keeps the triple the caller passed in.
 */
#include "Keel2Core/merge/AlignedBuild.h"

#include "Keel2Core/compare/Restitch.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/CommonContextRanges.h"
#include "Keel2Core/merge/RegionMerge.h"
#include "Keel2Core/merge/SideBuilder.h"

#include <algorithm>
#include <array>

namespace vantry {

using platform::AttributedString;
using sidebuilder::Builder;
using sidebuilder::Component;

namespace {

// The values double as indices into the three-element component and builder arrays, so they must
// stay 0, 1 and 2.
enum Pane : size_t { leftPane, middlePane, rightPane };
constexpr std::array<Pane, 3> kPanes{leftPane, middlePane, rightPane};

// The UTF-16 length of the longest unmatched run of the middle text; 0 when
// it has none.
qsizetype longestUnmatchedMiddleRun(const AttributedStringTriple& triple) {
  qsizetype longest = 0;
  if (!triple.middle) return longest;
  for (const SegmentAndRange& run :
       segmentsAndRanges(*triple.middle).value_or(std::vector<SegmentAndRange>())) {
    // Runs are measured one by one, not summed: unmatched runs of 4 and 9 units give 9.
    if (run.first->type() == SegmentType::unmatched) longest = std::max(longest, run.second.length);
  }
  return longest;
}

}  // namespace

std::optional<AttributedStringTriple> buildAlignedStrings(const MergeToolData& mergeToolData) {
  return buildAlignedStrings(mergeToolData, mergeRegion);
}

std::optional<AttributedStringTriple> buildAlignedStrings(const MergeToolData& mergeToolData,
                                                          const AlignedRegionMerge& regionMerge) {
  const ContextRangeTriple ranges = commonContextRanges(mergeToolData);
  // The three lists are read as parallel, entry by entry, so a difference in count would pair
  // unrelated stretches.
  if (ranges.left.empty() || ranges.middle.size() != ranges.left.size() ||
      ranges.right.size() != ranges.left.size()) {
    return std::nullopt;
  }
  std::array<std::vector<Component>, 3> components{
      sidebuilder::makeComponents(ranges.left, mergeToolData.leftContents),
      sidebuilder::makeComponents(ranges.middle, mergeToolData.middleContents),
      sidebuilder::makeComponents(ranges.right, mergeToolData.rightContents)};
  sidebuilder::padComponentEnds(components[leftPane], components[middlePane], components[rightPane]);
  const size_t rows = components[leftPane].size();
  // The loop below indexes all three lists with the left one's count, so the sizes are checked
  // again after padding.
  if (components[middlePane].size() != rows || components[rightPane].size() != rows) return std::nullopt;

  std::array<Builder, 3> builders;
  for (size_t row = 0; row < rows; ++row) {
    // Only the left component's kind is tested, which relies on a row having the same kind in
    // every pane.
    if (components[leftPane][row].isContext()) {
      for (const Pane pane : kPanes) builders[pane].appendContext(components[pane][row]);
      continue;
    }
    const std::optional<AttributedStringTriple> merged =
        regionMerge(components[leftPane][row].slice(), components[middlePane][row].slice(),
                    components[rightPane][row].slice(), mergeToolData.conflictMarkers, false);
    // All three texts are needed; taking just some of them would leave the panes with different
    // rows. Otherwise the raw slices are appended as non-context.
    if (merged && merged->left && merged->middle && merged->right) {
      builders[leftPane].attributedString()->append(*merged->left);
      builders[middlePane].attributedString()->append(*merged->middle);
      builders[rightPane].attributedString()->append(*merged->right);
    } else {
      for (const Pane pane : kPanes) builders[pane].appendNonContext(components[pane][row].slice());
    }
  }
  // This runs once every row is appended, since it works on a whole pane's text and can then see
  // across row borders.
  for (const Pane pane : kPanes) {
    restitchSegments(*builders[pane].attributedString(), SegmentType::unmatched);
  }
  return AttributedStringTriple{builders[leftPane].attributedString(),
                                builders[middlePane].attributedString(),
                                builders[rightPane].attributedString()};
}

AttributedStringTriple preferAlignedBuild(const AttributedStringTriple& regionMerge, const TextSlice& left,
                                          const TextSlice& middle, const TextSlice& right,
                                          const ConflictMarkers& conflictMarkers) {
  return preferAlignedBuild(regionMerge, left, middle, right, conflictMarkers, mergeRegion);
}

AttributedStringTriple preferAlignedBuild(const AttributedStringTriple& regionMerge, const TextSlice& left,
                                          const TextSlice& middle, const TextSlice& right,
                                          const ConflictMarkers& conflictMarkers,
                                          const AlignedRegionMerge& alignedBuildRegionMerge) {
  const qsizetype regionLongest = longestUnmatchedMiddleRun(regionMerge);
  // No length is strictly below zero, so the aligned build could not win and its cost is spared.
  if (regionLongest == 0) return regionMerge;
  const std::optional<MergeToolData> input = buildMergeToolData(
      left.text(), middle.text(), right.text(), conflictMarkers, std::nullopt, Encoding::utf8());
  if (!input) return regionMerge;
  const std::optional<AttributedStringTriple> aligned = buildAlignedStrings(*input, alignedBuildRegionMerge);
  // A tie keeps the region merge: with a longest run of 12 there, an aligned run of 12 is rejected
  // and one of 11 is taken.
  if (!aligned || longestUnmatchedMiddleRun(*aligned) >= regionLongest) return regionMerge;
  return *aligned;
}

}  // namespace vantry
