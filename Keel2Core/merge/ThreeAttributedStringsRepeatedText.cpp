#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/AttributedStringBuilder.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

bool liesIn(const AttributedString& text, TextRange range) {
  return range.location >= 0 && range.length >= 0 && range.end() <= text.length();
}

bool liesInTexts(const MergePaneArray<AttributedString>& texts, const MergePaneArray<TextRange>& ranges) {
  for (const MergePane pane : kMergePanes) {
    if (!liesIn(texts[pane], ranges[pane])) return false;
  }
  return true;
}

// The lines of `text` that end in a line feed, each with it; the text after
// the last line feed is no line.
std::vector<QString> lineList(const QString& text) {
  std::vector<QString> lines;
  for (const TextRange range : lineRanges(text).first) {
    if (range.isEmpty() || text.at(range.end() - 1) != u'\n') continue;
    lines.push_back(text.mid(range.location, range.length));
  }
  return lines;
}

bool isLineFeedAt(const AttributedString& text, qsizetype index) {
  return text.substring({index, 1}) == QStringLiteral("\n");
}

// The line of `text` that holds the character at `index` (inside the text),
// its line feed included. Read character by character: the whole text may
// have to be put together to be read as one string.
TextRange lineRangeAt(const AttributedString& text, qsizetype index) {
  qsizetype start = index;
  while (start > 0 && !isLineFeedAt(text, start - 1)) --start;
  qsizetype end = index;
  while (end < text.length() && !isLineFeedAt(text, end)) ++end;
  if (end < text.length()) ++end;
  return {start, end - start};
}

bool isContextAt(const AttributedString& text, qsizetype position) {
  const auto segment = segmentAt(text, std::max<qsizetype>(position, 0));
  return segment && segment->type() == SegmentType::context;
}

// `joined` without as many characters as `repeated` holds at each end; none
// when it is too short to hold them twice.
std::optional<TextSlice> gapBetweenCopies(const QString& joined, const QString& repeated) {
  const GraphemeIndex characters(joined);
  const qsizetype count = graphemeCount(repeated);
  if (characters.count() < 2 * count) return std::nullopt;
  return TextSlice(joined, characters.utf16Offset(count), characters.utf16Offset(characters.count() - count));
}

}  // namespace

TextRange ThreeAttributedStrings::united(TextRange a, TextRange b) {
  const qsizetype start = std::min(a.location, b.location);
  return {start, std::max(a.end(), b.end()) - start};
}

std::optional<ThreeAttributedStrings::RepeatedTextSearchResult> ThreeAttributedStrings::findRepeatedText(
    TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  std::optional<RepeatedTextSearchResult> above = findRepeatedTextAbove(leftRange, middleRange, rightRange);
  std::optional<RepeatedTextSearchResult> below = findRepeatedTextBelow(leftRange, middleRange, rightRange);
  if (!above) return below;
  if (!below) return above;
  if (graphemeCount(above->repeatedText) > graphemeCount(below->repeatedText)) return above;
  return below;
}

std::optional<ThreeAttributedStrings::RepeatedTextSearchResult> ThreeAttributedStrings::findRepeatedTextAbove(
    TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  if (!liesInTexts(m_texts, {{leftRange, middleRange, rightRange}})) return std::nullopt;
  // The plain text, placeholder line feeds included.
  const std::optional<QString> middleText = m_texts[MergePane::middle].substring(middleRange);
  if (!middleText) return std::nullopt;
  const std::vector<QString> lines = lineList(*middleText);
  QString repeated;
  size_t k = lines.size() - 1;
  // Lines that do not match are walked over until one does; from then on the
  // walk ends at the first line that does not.
  while (!lines.empty() && leftRange.location > 0 && middleRange.location > 0 && rightRange.location > 0) {
    if (!isContextAt(m_texts[MergePane::middle], middleRange.location - 1)) break;
    const TextRange middleLineRange = lineRangeAt(m_texts[MergePane::middle], middleRange.location - 1);
    const std::optional<QString> middleLine = m_texts[MergePane::middle].substring(middleLineRange);
    if (!middleLine) break;
    const bool matches = canonicallyEqual(*middleLine, lines[k]);
    if (!repeated.isEmpty() && !matches) break;
    leftRange = united(leftRange, lineRangeAt(m_texts[MergePane::left], leftRange.location - 1));
    middleRange = united(middleRange, middleLineRange);
    rightRange = united(rightRange, lineRangeAt(m_texts[MergePane::right], rightRange.location - 1));
    if (matches) repeated.prepend(*middleLine);
    if (k == 0) break;
    --k;
  }
  if (repeated.isEmpty() || repeated == QStringLiteral("\n")) return std::nullopt;
  std::optional<TextSlice> gap =
      gapBetweenCopies(joinedText(m_texts[MergePane::middle], middleRange), repeated);
  if (!gap) return std::nullopt;
  return RepeatedTextSearchResult{leftRange, middleRange, rightRange, repeated, std::move(*gap)};
}

std::optional<ThreeAttributedStrings::RepeatedTextSearchResult> ThreeAttributedStrings::findRepeatedTextBelow(
    TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  if (!liesInTexts(m_texts, {{leftRange, middleRange, rightRange}})) return std::nullopt;
  // The real text: placeholder runs do not count here.
  const QString middleText = joinedText(m_texts[MergePane::middle], middleRange);
  if (middleText.isEmpty()) return std::nullopt;
  QString repeated;
  for (const QString& line : lineList(middleText)) {
    if (leftRange.end() >= m_texts[MergePane::left].length() ||
        middleRange.end() >= m_texts[MergePane::middle].length() ||
        rightRange.end() >= m_texts[MergePane::right].length()) {
      break;
    }
    if (!isContextAt(m_texts[MergePane::middle], middleRange.end())) break;
    const TextRange middleLineRange = lineRangeAt(m_texts[MergePane::middle], middleRange.end());
    const std::optional<QString> middleLine = m_texts[MergePane::middle].substring(middleLineRange);
    if (!middleLine || !canonicallyEqual(*middleLine, line)) break;
    leftRange = united(leftRange, lineRangeAt(m_texts[MergePane::left], leftRange.end()));
    middleRange = united(middleRange, middleLineRange);
    rightRange = united(rightRange, lineRangeAt(m_texts[MergePane::right], rightRange.end()));
    repeated += *middleLine;
  }
  if (repeated.isEmpty()) return std::nullopt;
  std::optional<TextSlice> gap =
      gapBetweenCopies(joinedText(m_texts[MergePane::middle], middleRange), repeated);
  if (!gap) return std::nullopt;
  return RepeatedTextSearchResult{leftRange, middleRange, rightRange, repeated, std::move(*gap)};
}

}  // namespace vantry
