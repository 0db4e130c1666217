#include "Keel2Core/merge/RegionMerge.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Core/merge/ConflictSegments.h"
#include "Keel2Core/merge/OneSidedRegionMerge.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"
#include "Utilities/CharacterSets.h"

#include <memory>

namespace vantry {

using platform::AttributedString;

namespace {

std::shared_ptr<AttributedString> unmatchedRun(const TextSlice& slice) {
  return std::make_shared<AttributedString>(makeSegmentRun(slice.text(), 1, SegmentType::unmatched));
}

// Sides that compare as nothing (equal sides, or a failed comparison) are
// still shown when the middle holds the left text up to line breaks at its
// ends: each pane keeps its own text as one unmatched run.
std::optional<AttributedStringTriple> uncomparedRegion(const TextSlice& left, const TextSlice& middle,
                                                       const TextSlice& right) {
  if (left.isEmpty() || middle.isEmpty() || right.isEmpty()) return std::nullopt;
  if (!canonicallyEqual(trimmingNewlines(left.view()), trimmingNewlines(middle.view()))) return std::nullopt;
  return AttributedStringTriple{unmatchedRun(left), unmatchedRun(middle), unmatchedRun(right)};
}

AttributedStringTriple oneSidedRegion(const TextSlice& left, const TextSlice& middle,
                                      const TextSlice& right) {
  AttributedStringTriple triple = mergeOneSidedRegion(left, middle, right);
  // Without a comparison an empty middle comes back with no run at all while
  // each side holds one; it gets a placeholder line per run of the filled
  // side so that the panes keep equal run counts.
  if (triple.middle->isEmpty()) {
    const AttributedString& filled = left.isEmpty() ? *triple.right : *triple.left;
    for (const SegmentAndRange& run : segmentsAndRanges(filled).value_or(std::vector<SegmentAndRange>{})) {
      triple.middle->append(makePlaceholderLine(run.first->index(), run.first->type(),
                                                QStringLiteral("empty middle insertion (2-way)")));
    }
  }
  return triple;
}

}  // namespace

std::optional<AttributedStringTriple> mergeRegion(const TextSlice& left, const TextSlice& middle,
                                                  const TextSlice& right,
                                                  const ConflictMarkers& conflictMarkers,
                                                  bool alignmentOption) {
  if (left.isEmpty() != right.isEmpty()) return oneSidedRegion(left, middle, right);
  const QString middleText = middle.text();
  const QString leftText = left.text();
  const QString rightText = right.text();
  const std::optional<DiffToolAttributedStrings> compared =
      compareTexts(leftText, rightText, false, false, true);
  if (!compared) return uncomparedRegion(left, middle, right);
  const AttributedStringTriple fitted =
      buildConflictSegments(middleText, restoringCarriageReturns(*compared->left, leftText),
                            restoringCarriageReturns(*compared->right, rightText));
  return alignThreeTexts(*fitted.left, *fitted.middle, *fitted.right, conflictMarkers, std::nullopt,
                         alignmentOption);
}

}  // namespace vantry
