/*
 * Builds the three pane texts for a stretch where only one side has text. The filled side is
 * compared two-way with the middle, both compared texts get their carriage returns back, and their
 * runs are then rebuilt with merge types. The empty side comes last, because its placeholder lines
 * are counted off the finished middle.
 */
#include "Keel2Core/merge/OneSidedRegionMerge.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"

namespace vantry {

using platform::AttributedString;

namespace {

// Text the filled side shares with the middle is context in the two-way comparison, but the other
// side lacks it, so in the merge it counts as an insertion. A removal stays one, and any other
// type becomes unmatched.
SegmentType convertedType(SegmentType type) {
  switch (type) {
    case SegmentType::context:
      return SegmentType::insertion;
    case SegmentType::removal:
      return SegmentType::removal;
    default:
      return SegmentType::unmatched;
  }
}

std::shared_ptr<AttributedString> shared(AttributedString text) {
  return std::make_shared<AttributedString>(std::move(text));
}

}  // namespace

AttributedString convertTwoWayString(const AttributedString& text) {
  AttributedString result;
  for (const SegmentAndRange& run : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    const std::optional<QString> runText = text.substring(run.second);
    if (!runText) continue;
    AttributedString piece = makeSegmentRun(*runText, run.first->index(), convertedType(run.first->type()));
    // The new piece is made from text, index and type alone, so the empty mark has to be set again
    // over its whole length.
    if (isEmptySegmentAt(text, run.second.location)) {
      addEmptySegmentAttribute(piece, QStringLiteral("2-way converted empty segment"), {0, piece.length()});
    }
    result.append(piece);
  }
  return result;
}

AttributedString restoringCarriageReturns(AttributedString compared, QStringView original) {
  if (!original.contains(u'\r')) return compared;
  const std::vector<SegmentAndRange> runs =
      segmentsAndRanges(compared).value_or(std::vector<SegmentAndRange>{});
  // Replacing one character by one keeps every position, so the text is read once.
  const QString shownText = compared.string();
  qsizetype next = 0;  // in `original`
  for (const SegmentAndRange& run : runs) {
    // A placeholder has no characters in the original, so `next` must stay where it is.
    if (isEmptySegmentAt(compared, run.second.location)) continue;
    for (qsizetype at = run.second.location; at < run.second.end() && next < original.size(); ++at, ++next) {
      const QChar shown = shownText.at(at);
      const bool pair = original[next] == u'\r' && next + 1 < original.size() && original[next + 1] == u'\n';
      if (pair && shown == u'\n') {
        ++next;  // a CR LF the comparison shows as its LF
      } else if (original[next] == u'\r' && shown == u'\n') {
        // For an original "a\rb" shown as "a\nb", position 1 pairs a lone CR with an LF, and the
        // shown character becomes CR again.
        compared.replaceCharacters({at, 1}, QStringLiteral("\r"));
      } else if (original[next] != shown) {
        return compared;  // not the text it compared; leave the rest
      }
    }
  }
  return compared;
}

AttributedStringTriple mergeOneSidedRegion(const TextSlice& left, const TextSlice& middle,
                                           const TextSlice& right) {
  const bool leftFilled = !left.isEmpty();
  const QString filledText = (leftFilled ? left : right).text();
  const QString middleText = middle.text();
  const std::optional<DiffToolAttributedStrings> compared =
      compareTexts(filledText, middleText, false, false, true);
  AttributedString side;
  AttributedString merged;
  AttributedString empty;
  if (compared) {
    side = convertTwoWayString(restoringCarriageReturns(*compared->left, filledText));
    merged = convertTwoWayString(restoringCarriageReturns(*compared->right, middleText));
    // One placeholder per middle run, numbered -1, -2 and so on and typed like that run, keeps the
    // empty pane's run count equal to the middle's.
    std::int64_t index = -1;
    for (const SegmentAndRange& run : segmentsAndRanges(merged).value_or(std::vector<SegmentAndRange>{})) {
      empty.append(
          makePlaceholderLine(index--, run.first->type(), QStringLiteral("empty 2-way side segment")));
    }
  } else {
    // Without a comparison each text is one insertion run numbered -1, so a single placeholder is
    // enough for the empty side.
    side = makeSegmentRun(filledText, -1, SegmentType::insertion);
    merged = makeSegmentRun(middleText, -1, SegmentType::insertion);
    empty = makePlaceholderLine(-1, SegmentType::insertion, QStringLiteral("empty side insertion (2-way)"));
  }
  if (leftFilled) return {shared(std::move(side)), shared(std::move(merged)), shared(std::move(empty))};
  return {shared(std::move(empty)), shared(std::move(merged)), shared(std::move(side))};
}

}  // namespace vantry
