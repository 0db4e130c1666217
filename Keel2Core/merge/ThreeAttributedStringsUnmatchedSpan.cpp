/*
 * Widens an unmatched triple over neighbouring runs whose lines spell the text of its middle.
 * markUnmatchedSpan searches the left and right texts for such lines, downwards with
 * lineRunMatchingPrefix and upwards with lineRunMatchingSuffix, turns the hits into an interval of
 * segment numbers, and marks the span of that interval as one unmatched segment in each text. The
 * three texts are marked together or not at all, because their run counts have to agree. The
 * caller's ranges are then rewritten to the new span.
 */
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/Restitch.h"
#include "Utilities/AttributeSequence.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

// The line that holds `position`, its LF included; lines are cut at LF only.
TextRange lineRangeAt(const QString& text, qsizetype position) {
  // The guard is needed because lastIndexOf reads -1 as the last character and would search from
  // the end. With no line feed in front, -1 + 1 gives 0; in "ab\ncd\n" position 3 gives {3, 3}.
  const qsizetype start = position > 0 ? text.lastIndexOf(u'\n', position - 1) + 1 : 0;
  const qsizetype lineFeed = text.indexOf(u'\n', position);
  const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
  return {start, end - start};
}

// The UTF-16 length in `text` of its start when that start spells `line`
// (up to canonical equivalence); none when it does not.
std::optional<qsizetype> matchedLineLength(QStringView text, QStringView line) {
  // A plain prefix is enough unless it would end between a CR and its LF, which form one
  // character; that case is left to the comparison below.
  if (text.startsWith(line) &&
      !(line.endsWith(u'\r') && text.size() > line.size() && text[line.size()] == u'\n')) {
    return line.size();
  }
  // Canonical equivalence never joins characters across a line feed, so the
  // comparison need not look past the first line of `text`.
  const qsizetype lineFeed = text.indexOf(u'\n');
  const QStringView firstLine = lineFeed < 0 ? text : text.first(lineFeed + 1);
  const auto [inLine, inText] = commonPrefixLengths(line, firstLine);
  // The whole line must be used up. The length returned counts units of `text`: an accented letter
  // held there as one unit and in `line` as two counts 1.
  if (inLine != line.size()) return std::nullopt;
  return inText;
}

std::vector<std::int64_t> segmentIndexes(const AttributedString& side, TextRange run) {
  std::vector<std::int64_t> indexes;
  const auto segments = segmentsAndRanges(valuesAndRanges(side, keel2SegmentKey(), run));
  if (!segments) return indexes;
  for (const SegmentAndRange& entry : *segments) indexes.push_back(entry.first->index());
  return indexes;
}

// The range from the first to the last non-context run numbered within
// [lower, upper] (the runs are in text order); none when the text holds no
// such run.
std::optional<TextRange> spanUnion(const std::vector<SegmentAndRange>& segments, std::int64_t lower,
                                   std::int64_t upper) {
  std::optional<TextRange> first;
  std::optional<TextRange> last;
  for (const SegmentAndRange& entry : segments) {
    const std::int64_t index = entry.first->index();
    // Context runs neither open nor close the span, but those in between are covered: unmatched 3,
    // context 4 and unmatched 5 with limits 3 and 5 give one range over all three.
    if (!entry.first->isNonContext() || index < lower || index > upper) continue;
    if (!first) first = entry.second;
    last = entry.second;
  }
  if (!first) return std::nullopt;
  return TextRange{first->location, last->end() - first->location};
}

}  // namespace

// Takes whole lines of `side` from the start of `sideRange` for as long as they spell the middle
// text in order, even past the end of `sideRange`. For middle "a\nb\n" and side "a\nb\nc\n" from
// 0, two lines match and the run is {0, 4}.
std::optional<TextRange> ThreeAttributedStrings::lineRunMatchingPrefix(const TextSlice& middleText,
                                                                       const AttributedString& side,
                                                                       TextRange sideRange) {
  if (sideRange.location < 0 || side.length() < sideRange.end()) return std::nullopt;
  const QString sideText = side.string();
  const QStringView middle = middleText.view();
  TextRange run{sideRange.location, 0};
  qsizetype accumulated = 0;  // UTF-16 units of the middle text spelled so far
  for (qsizetype position = sideRange.location; position < side.length(); position = run.end()) {
    TextRange empty;
    // A placeholder run joins the span without using up middle text, since its characters are not
    // real text.
    if (!side.attribute(emptySegmentKey(), position, &empty, {position, side.length() - position}).isNull()) {
      run = united(run, empty);
      continue;
    }
    const TextRange line = lineRangeAt(sideText, position);
    const std::optional<qsizetype> matched =
        matchedLineLength(middle.mid(accumulated), QStringView(sideText).mid(line.location, line.length));
    if (!matched) break;
    accumulated += *matched;
    run = united(run, line);
  }
  // A run made of placeholders alone has spelled nothing and does not count as a match.
  if (run.length <= 0 || accumulated == 0) return std::nullopt;
  return run;
}

// The same walk upwards from the end of `sideRange`, possibly past its start. For middle "a\nb\n"
// and side "x\na\nb\n" ending at 6, "b\n" is compared at offset 2, "a\n" at 0, and "x\n" stops the
// walk with {2, 4}.
std::optional<TextRange> ThreeAttributedStrings::lineRunMatchingSuffix(const TextSlice& middleText,
                                                                       const AttributedString& side,
                                                                       TextRange sideRange) {
  const qsizetype end = sideRange.end();
  if (end <= 0 || end > side.length()) return std::nullopt;
  const QString sideText = side.string();
  const QStringView middle = middleText.view();
  TextRange run{end, 0};
  qsizetype accumulated = 0;
  while (run.location > 0) {
    TextRange empty;
    if (!side.attribute(emptySegmentKey(), run.location - 1, &empty, {0, run.end()}).isNull()) {
      run = united(run, empty);
      continue;
    }
    const TextRange line = lineRangeAt(sideText, run.location - 1);
    // A line that no longer fits in front of the spelled end is compared
    // with the start of the middle text.
    const qsizetype start = std::max<qsizetype>(middle.size() - accumulated - line.length, 0);
    // Ends the walk once more has been spelled than the middle holds. With middle "a\n" and three
    // such lines in the side, two are taken; the count is then 4, above 2.
    if (start + accumulated > middle.size()) break;
    const std::optional<qsizetype> matched =
        matchedLineLength(middle.mid(start), QStringView(sideText).mid(line.location, line.length));
    if (!matched) break;
    accumulated += *matched;
    run = united(run, line);
  }
  if (run.length <= 0 || accumulated == 0) return std::nullopt;
  return run;
}

void ThreeAttributedStrings::markUnmatchedSpan(std::int64_t middleIndex, TextRange& leftRange,
                                               TextRange& middleRange, TextRange& rightRange) {
  const std::optional<QString> middleText = m_texts[MergePane::middle].substring(middleRange);
  if (!middleText) return;
  const TextSlice middleSlice(*middleText);

  const auto matchingRun = [&](const AttributedString& side,
                               TextRange sideRange) -> std::optional<TextRange> {
    const std::optional<TextRange> forward = lineRunMatchingPrefix(middleSlice, side, sideRange);
    const std::optional<TextRange> backward = lineRunMatchingSuffix(middleSlice, side, sideRange);
    // The longer run wins, and a tie goes to the backward one.
    if (backward) return forward && forward->length > backward->length ? forward : backward;
    return forward;
  };
  const std::optional<TextRange> leftRun = matchingRun(m_texts[MergePane::left], leftRange);
  const std::optional<TextRange> rightRun = matchingRun(m_texts[MergePane::right], rightRange);
  const std::vector<std::int64_t> leftIndexes =
      leftRun ? segmentIndexes(m_texts[MergePane::left], *leftRun) : std::vector<std::int64_t>{};
  const std::vector<std::int64_t> rightIndexes =
      rightRun ? segmentIndexes(m_texts[MergePane::right], *rightRun) : std::vector<std::int64_t>{};
  // Past this point at least one list has entries, so front() below is called on a filled list
  // only.
  if (leftIndexes.empty() && rightIndexes.empty()) return;

  std::int64_t lower = 0;
  // A side without a match is left out of the minimum, as counting it as 0 would stretch the
  // interval down to run 0. Left 5 to 6 and right 4 to 7 give 4 to 7.
  if (leftIndexes.empty()) {
    lower = rightIndexes.front();
  } else if (rightIndexes.empty()) {
    lower = leftIndexes.front();
  } else {
    lower = std::min(leftIndexes.front(), rightIndexes.front());
  }
  const std::int64_t upper =
      std::max(leftIndexes.empty() ? 0 : leftIndexes.back(), rightIndexes.empty() ? 0 : rightIndexes.back());

  MergePaneArray<TextRange> unions;
  for (const MergePane pane : kMergePanes) {
    const std::optional<TextRange> span = spanUnion(segmentsAndRanges(pane), lower, upper);
    // Marking some texts and not the others would leave them with different
    // run counts.
    if (!span) return;
    unions[pane] = *span;
  }

  // A side without a match gets -1, while the middle keeps the number it came with.
  const MergePaneArray<std::int64_t> indexes{{leftIndexes.empty() ? -1 : leftIndexes.front(), middleIndex,
                                              rightIndexes.empty() ? -1 : rightIndexes.front()}};
  for (const MergePane pane : kMergePanes) {
    // This replaces the segment value over the whole union, so context runs inside it become part
    // of the unmatched run too.
    m_texts[pane].addAttribute(keel2SegmentKey(), Keel2Segment::make(indexes[pane], SegmentType::unmatched),
                               unions[pane]);
  }
  dropCaches();

  // Pointers to the caller's variables, so that its next steps work on the widened triple; on the
  // early returns above they keep their old values.
  const MergePaneArray<TextRange*> ranges{{&leftRange, &middleRange, &rightRange}};
  bool restitched = false;
  for (const MergePane pane : kMergePanes) {
    *ranges[pane] = restitchSegments(m_texts[pane], unions[pane]);
    restitched = restitched || *ranges[pane] != unions[pane];
  }
  // One text whose range moved is enough to renumber all three.
  if (restitched) renumberSegments();
  splitGap(leftRange, middleRange, rightRange);
}

}  // namespace vantry
