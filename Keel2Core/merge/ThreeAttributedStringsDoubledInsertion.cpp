#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/Restitch.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

// How the middle's R + G + R is cut: the first part's UTF-16 length (the
// second part is the rest) and the side that shows the first part.
struct InsertionLayout {
  qsizetype firstLength;
  bool leftTakesFirst;
};

// Equal, and of the same UTF-16 length, so that lengths taken from one text
// cut the other where the first says.
bool sameText(const QString& text, const QString& expected) {
  return text.size() == expected.size() && canonicallyEqual(text, expected);
}

bool containsText(const QString& text, const QString& part) {
  return canonicalForm(text).contains(canonicalForm(part));
}

std::optional<InsertionLayout> chooseLayout(const QString& repeated, const QString& gap,
                                            const QString& middle, const QString& left,
                                            const QString& right) {
  const qsizetype r = repeated.size();
  const qsizetype g = gap.size();
  if (middle.size() != 2 * r + g) return std::nullopt;
  if (g == 0) {
    if (sameText(left, repeated) && sameText(right, repeated)) return InsertionLayout{r, true};
    return std::nullopt;
  }
  const QString repeatedThenGap = repeated + gap;
  const QString gapThenRepeated = gap + repeated;
  if (sameText(left, repeatedThenGap) && sameText(right, repeated)) return InsertionLayout{r + g, true};
  if (sameText(left, gapThenRepeated) && sameText(right, repeated)) return InsertionLayout{r, false};
  if (sameText(left, repeated) && sameText(right, repeatedThenGap)) return InsertionLayout{r + g, false};
  if (sameText(left, repeated) && sameText(right, gapThenRepeated)) return InsertionLayout{r, true};
  return std::nullopt;
}

AttributedString insertionPlaceholder(std::int64_t index) {
  return makePlaceholderLine(index, SegmentType::insertion, QStringLiteral("empty unsplit insertion"));
}

void markSegment(AttributedString& text, TextRange range, std::int64_t index, SegmentType type) {
  if (range.isEmpty()) return;
  text.addAttribute(keel2SegmentKey(), Keel2Segment::make(index, type), range);
}

// The UTF-16 length of `range` without its placeholder characters: what
// deleting them leaves.
qsizetype lengthWithoutPlaceholders(const AttributedString& text, TextRange range) {
  qsizetype length = 0;
  text.enumerateAttribute(emptySegmentKey(), range,
                          [&length](const AttributeValue& reason, TextRange run, bool&) {
                            if (reason.isNull()) length += run.length;
                          });
  return length;
}

}  // namespace

bool ThreeAttributedStrings::splitRepeatedInsertion(TextRange& leftRange, TextRange& middleRange,
                                                    TextRange& rightRange, bool widen) {
  TextRange left = leftRange;
  TextRange middle = middleRange;
  TextRange right = rightRange;
  if (widen) widenOverNeighbouringRuns(left, middle, right);
  const std::optional<RepeatedTextSearchResult> found = findRepeatedText(left, middle, right);
  if (!found) return false;
  const QString& repeated = found->repeatedText;
  const QString gap = found->gapText.text();
  const MergePaneArray<TextRange> ranges{{found->leftRange, found->middleRange, found->rightRange}};
  MergePaneArray<QString> joined;
  for (const MergePane pane : kMergePanes) joined[pane] = joinedText(m_texts[pane], ranges[pane]);
  const QString& middleText = joined[MergePane::middle];
  const QString& leftText = joined[MergePane::left];
  const QString& rightText = joined[MergePane::right];
  if (!canonicallyEqual(middleText, repeated + gap + repeated)) return false;
  if (!containsText(leftText, repeated) || !containsText(rightText, repeated)) return false;

  // A joined text that is not what deleting the placeholders leaves (text
  // outside any segment) would cut the parts at the wrong places.
  bool joinedIsStripped = true;
  for (const MergePane pane : kMergePanes) {
    joinedIsStripped =
        joinedIsStripped && lengthWithoutPlaceholders(m_texts[pane], ranges[pane]) == joined[pane].size();
  }
  const std::optional<InsertionLayout> layout =
      joinedIsStripped ? chooseLayout(repeated, gap, middleText, leftText, rightText) : std::nullopt;
  if (!layout) {
    // One run per text now; a placeholder line inside it would read as real
    // text (and be saved with the middle), so it goes.
    const auto markUnmatched = [](AttributedString& text, TextRange range) {
      markSegment(text, range, -1, SegmentType::unmatched);
      return restitchSegments(text, range);
    };
    const MergePaneArray<TextRange*> written{{&leftRange, &middleRange, &rightRange}};
    for (const MergePane pane : kMergePanes) *written[pane] = markUnmatched(m_texts[pane], ranges[pane]);
    dropCaches();
    renumberSegments();
    return false;
  }

  // Each range holds real text, so restitching only deletes its placeholders.
  MergePaneArray<TextRange> stripped;
  for (const MergePane pane : {MergePane::middle, MergePane::left, MergePane::right}) {
    stripped[pane] = restitchSegments(m_texts[pane], ranges[pane]);
  }
  const TextRange strippedMiddle = stripped[MergePane::middle];
  const TextRange strippedLeft = stripped[MergePane::left];
  const TextRange strippedRight = stripped[MergePane::right];
  markSegment(m_texts[MergePane::middle], {strippedMiddle.location, layout->firstLength}, -1,
              SegmentType::insertion);
  markSegment(m_texts[MergePane::middle],
              {strippedMiddle.location + layout->firstLength, strippedMiddle.length - layout->firstLength},
              -2, SegmentType::insertion);
  // The side with the first part shows a placeholder for the second after
  // it; the other side one for the first before its text.
  AttributedString& first = layout->leftTakesFirst ? m_texts[MergePane::left] : m_texts[MergePane::right];
  AttributedString& second = layout->leftTakesFirst ? m_texts[MergePane::right] : m_texts[MergePane::left];
  const TextRange firstRange = layout->leftTakesFirst ? strippedLeft : strippedRight;
  const TextRange secondRange = layout->leftTakesFirst ? strippedRight : strippedLeft;
  markSegment(first, firstRange, -1, SegmentType::insertion);
  first.insert(insertionPlaceholder(-2), firstRange.end());
  second.insert(insertionPlaceholder(-1), secondRange.location);
  markSegment(second, {secondRange.location + 1, secondRange.length}, -2, SegmentType::insertion);
  dropCaches();
  renumberSegments();
  return true;
}

void ThreeAttributedStrings::widenOverNeighbouringRuns(TextRange& leftRange, TextRange& middleRange,
                                                       TextRange& rightRange) {
  // Only the middle's run decides; the sides take in whatever run is there.
  const auto nonContextAt = [this](qsizetype position) {
    const auto segment =
        segmentAtLongestEffectiveRange(m_texts[MergePane::middle], position, std::nullopt).first;
    return segment && segment->isNonContext();
  };
  // A text without a segment there keeps its range, so that no stretch
  // outside the segment runs is taken in.
  const auto withRunAt = [](const AttributedString& text, TextRange range, qsizetype position) {
    const auto [segment, run] = segmentAtLongestEffectiveRange(text, position, std::nullopt);
    return segment ? united(range, run) : range;
  };
  MergePaneArray<TextRange*> ranges{{&leftRange, &middleRange, &rightRange}};
  const auto allPanes = [&](auto test) {
    for (const MergePane pane : kMergePanes) {
      if (!test(m_texts[pane], *ranges[pane])) return false;
    }
    return true;
  };
  const auto widenAt = [&](auto position) {
    for (const MergePane pane : kMergePanes) {
      *ranges[pane] = withRunAt(m_texts[pane], *ranges[pane], position(*ranges[pane]));
    }
  };
  if (allPanes([](const AttributedString&, TextRange range) { return range.location > 0; }) &&
      nonContextAt(middleRange.location - 1)) {
    widenAt([](TextRange range) { return range.location - 1; });
  }
  if (allPanes([](const AttributedString& text, TextRange range) { return range.end() < text.length(); }) &&
      nonContextAt(middleRange.end())) {
    widenAt([](TextRange range) { return range.end(); });
  }
}

}  // namespace vantry
