/*
 * Lines up the three texts of a merge by segment, either by place in their run lists or by segment
 * number. A look-up from a character starts in the middle text, takes the number of the segment
 * there and then seeks that number in all three texts.
 */
#include "Keel2Core/compare/AttributedStringTriple.h"

#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <cstdint>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

MergePaneArray<const AttributedString*> textsOf(const AttributedStringTriple& triple) {
  return {{triple.left.get(), triple.middle.get(), triple.right.get()}};
}

// `emptyRangeHasText` matters only for a run of length zero: when false, its text is a null
// QString and the substring is not asked for.
SegmentRun runOf(const AttributedString& text, const SegmentAndRange& run, bool emptyRangeHasText) {
  const QString shown =
      !emptyRangeHasText && run.second.isEmpty() ? QString() : text.substring(run.second).value_or(QString());
  return {run.first, run.second, shown, isEmptySegmentAt(text, run.second.location)};
}

}  // namespace

std::vector<SegmentTriple> AttributedStringTriple::segmentTriples() const {
  std::vector<SegmentTriple> triples;
  if (!left || !middle || !right) return triples;
  const MergePaneArray<const AttributedString*> texts = textsOf(*this);
  MergePaneArray<std::vector<SegmentAndRange>> runs;
  // Larger than any list, so the first pane's run count replaces it; counts of 5, 4 and 6 end at
  // 4.
  size_t count = SIZE_MAX;
  for (const MergePane pane : kMergePanes) {
    runs[pane] = segmentsAndRanges(*texts[pane]).value_or(std::vector<SegmentAndRange>{});
    count = std::min(count, runs[pane].size());
  }
  for (size_t index = 0; index < count; ++index) {
    SegmentTriple triple;
    for (const MergePane pane : kMergePanes) triple.runs[pane] = runOf(*texts[pane], runs[pane][index], true);
    triples.push_back(std::move(triple));
  }
  return triples;
}

std::optional<SegmentTriple> AttributedStringTriple::segmentTriple(std::int64_t forSegmentIndex) const {
  if (!left || !middle || !right) return std::nullopt;
  const MergePaneArray<const AttributedString*> texts = textsOf(*this);
  SegmentTriple triple;
  for (const MergePane pane : kMergePanes) {
    const auto run = segmentAndRangeOfSegmentIndex(*texts[pane], forSegmentIndex);
    // One pane without the number drops the whole triple, including panes already filled.
    if (!run) return std::nullopt;
    triple.runs[pane] = runOf(*texts[pane], *run, false);
  }
  return triple;
}

std::optional<SegmentTriple> AttributedStringTriple::segmentTripleAtCharacterIndex(
    qsizetype characterIndex) const {
  // Only the middle text is needed here; segmentTriple tests the other two.
  if (!middle) return std::nullopt;
  const auto segment = keel2SegmentAt(*middle, characterIndex);
  if (!segment) return std::nullopt;
  // The number is passed on, not the position, because the same character index can fall in
  // another segment in the side texts.
  return segmentTriple(segment->index());
}

}  // namespace vantry
