#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Utilities/AttributeSequence.h"
#include "Utilities/CharacterSets.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

// The UTF-16 boundaries of the grapheme clusters of `text`, 0 and its length included.
std::vector<qsizetype> clusterBoundaries(QStringView text) {
  const GraphemeIndex characters(text);
  std::vector<qsizetype> boundaries;
  boundaries.reserve(size_t(characters.count()) + 1);
  for (qsizetype k = 0; k <= characters.count(); ++k) boundaries.push_back(characters.utf16Offset(k));
  return boundaries;
}

// A CR LF pair is one character: a common part may not end between the two.
qsizetype withoutSplitLineBreak(QStringView a, QStringView b, qsizetype count) {
  const auto lineFeedAt = [](QStringView text, qsizetype index) {
    return index < text.size() && text[index] == u'\n';
  };
  if (count > 0 && a[count - 1] == u'\r' && (lineFeedAt(a, count) || lineFeedAt(b, count))) return count - 1;
  return count;
}

bool startsWithNewline(QStringView text) { return !text.isEmpty() && isNewlineCharacter(text.front()); }

// `text` up to and including its last LF; empty without one.
qsizetype wholeLineLength(QStringView text) { return text.lastIndexOf(u'\n') + 1; }

// The segment list of `range` of `text` holds a context segment.
bool holdsContext(const AttributedString& text, TextRange range) {
  if (range.location < 0 || range.length <= 0 || range.end() > text.length()) return false;
  const auto segments = segmentsAndRanges(valuesAndRanges(text, keel2SegmentKey(), range));
  if (!segments) return false;
  return std::any_of(segments->begin(), segments->end(), [](const SegmentAndRange& entry) {
    return entry.first->type() == SegmentType::context;
  });
}

bool insideText(const AttributedString& text, TextRange range) {
  return range.location >= 0 && range.length >= 0 && range.end() <= text.length();
}

// Whether a character of `range` (inside `text`) belongs to a placeholder.
bool holdsPlaceholder(const AttributedString& text, TextRange range) {
  bool found = false;
  text.enumerateAttribute(emptySegmentKey(), range, [&](const AttributeValue& value, TextRange, bool& stop) {
    found = stop = !value.isNull();
  });
  return found;
}

void writeSegment(AttributedString& text, const std::shared_ptr<const Keel2Segment>& segment,
                  TextRange range) {
  if (range.isEmpty() || !insideText(text, range)) return;
  text.addAttribute(keel2SegmentKey(), segment, range);
}

// How much of a text can be canonically equivalent to `length` code units of
// another: a canonical decomposition is at most four times as long.
qsizetype equivalentReach(qsizetype length) { return 4 * length + 4; }

}  // namespace

std::pair<qsizetype, qsizetype> commonPrefixLengths(QStringView a, QStringView b) {
  // Only the start of the longer text can be part of a common prefix.
  a = a.first(std::min(a.size(), equivalentReach(b.size())));
  b = b.first(std::min(b.size(), equivalentReach(a.size())));
  qsizetype exact = 0;
  const qsizetype shorter = std::min(a.size(), b.size());
  while (exact < shorter && a[exact] == b[exact]) ++exact;
  if (isAscii(a) && isAscii(b)) {
    const qsizetype count = withoutSplitLineBreak(a, b, exact);
    return {count, count};
  }
  const std::vector<qsizetype> aBounds = clusterBoundaries(a);
  const std::vector<qsizetype> bBounds = clusterBoundaries(b);
  size_t matched = 0;
  while (matched + 1 < aBounds.size() && matched + 1 < bBounds.size()) {
    const QStringView aCluster = a.mid(aBounds[matched], aBounds[matched + 1] - aBounds[matched]);
    const QStringView bCluster = b.mid(bBounds[matched], bBounds[matched + 1] - bBounds[matched]);
    if (!canonicallyEqual(aCluster, bCluster)) break;
    ++matched;
  }
  return {aBounds[matched], bBounds[matched]};
}

std::pair<qsizetype, qsizetype> commonSuffixLengths(QStringView a, QStringView b) {
  a = a.last(std::min(a.size(), equivalentReach(b.size())));
  b = b.last(std::min(b.size(), equivalentReach(a.size())));
  qsizetype exact = 0;
  const qsizetype shorter = std::min(a.size(), b.size());
  while (exact < shorter && a[a.size() - 1 - exact] == b[b.size() - 1 - exact]) ++exact;
  if (isAscii(a) && isAscii(b)) {
    // A suffix that starts with the LF of a CR LF pair splits that character.
    const bool splitsA =
        exact > 0 && exact < a.size() && a[a.size() - exact] == u'\n' && a[a.size() - exact - 1] == u'\r';
    const bool splitsB =
        exact > 0 && exact < b.size() && b[b.size() - exact] == u'\n' && b[b.size() - exact - 1] == u'\r';
    const qsizetype count = splitsA || splitsB ? exact - 1 : exact;
    return {count, count};
  }
  const std::vector<qsizetype> aBounds = clusterBoundaries(a);
  const std::vector<qsizetype> bBounds = clusterBoundaries(b);
  size_t matched = 0;
  while (matched + 1 < aBounds.size() && matched + 1 < bBounds.size()) {
    const size_t ai = aBounds.size() - 1 - matched;
    const size_t bi = bBounds.size() - 1 - matched;
    const QStringView aCluster = a.mid(aBounds[ai - 1], aBounds[ai] - aBounds[ai - 1]);
    const QStringView bCluster = b.mid(bBounds[bi - 1], bBounds[bi] - bBounds[bi - 1]);
    if (!canonicallyEqual(aCluster, bCluster)) break;
    ++matched;
  }
  return {a.size() - aBounds[aBounds.size() - 1 - matched], b.size() - bBounds[bBounds.size() - 1 - matched]};
}

QString ThreeAttributedStrings::wholeLineCommonSuffix(const TextSlice& a, const TextSlice& b) {
  const QStringView aText = a.view();
  const QStringView bText = b.view();
  // Compared code unit by code unit, never ending inside a surrogate pair.
  qsizetype count = 0;
  const qsizetype shorter = std::min(aText.size(), bText.size());
  while (count < shorter && aText[aText.size() - 1 - count] == bText[bText.size() - 1 - count]) ++count;
  if (count > 0 && count < bText.size() && bText[bText.size() - count].isLowSurrogate()) --count;
  if (count == bText.size()) return bText.toString();
  const qsizetype start = bText.size() - count;
  if (start > 0 && bText[start - 1] == u'\n') return bText.mid(start).toString();
  const qsizetype lineFeed = bText.indexOf(u'\n', start);
  if (lineFeed < 0) return QString();
  return bText.mid(lineFeed + 1).toString();
}

void ThreeAttributedStrings::splitGap(TextRange& leftRange, TextRange& middleRange, TextRange& rightRange) {
  const std::optional<QString> leftText = m_texts[MergePane::left].substring(leftRange);
  const std::optional<QString> middleText = m_texts[MergePane::middle].substring(middleRange);
  const std::optional<QString> rightText = m_texts[MergePane::right].substring(rightRange);
  if (!leftText || !middleText || !rightText) return;
  const std::shared_ptr<const Segment> middleSegment =
      segmentAt(m_texts[MergePane::middle], middleRange.location);
  if (middleSegment && middleSegment->type() != SegmentType::unmatched) return;

  const auto wholeLinePrefix = [&](const QString& side) {
    const qsizetype common = commonPrefixLengths(*middleText, side).first;
    return wholeLineLength(QStringView(*middleText).first(common));
  };
  const qsizetype leftPrefix = wholeLinePrefix(*leftText);
  const qsizetype rightPrefix = wholeLinePrefix(*rightText);
  const qsizetype leftSuffix = commonSuffixLengths(*middleText, *leftText).first;
  const qsizetype rightSuffix = commonSuffixLengths(*middleText, *rightText).first;

  const bool prefixOnLeft = leftPrefix >= rightPrefix;
  qsizetype prefix = std::max(leftPrefix, rightPrefix);
  qsizetype suffix = prefixOnLeft ? rightSuffix : leftSuffix;
  TextRange left = leftRange;
  TextRange right = rightRange;
  TextRange& prefixSideRange = prefixOnLeft ? left : right;
  TextRange& suffixSideRange = prefixOnLeft ? right : left;
  const AttributedString& suffixSide = prefixOnLeft ? m_texts[MergePane::right] : m_texts[MergePane::left];

  // The matched suffix has to begin where a line of the suffix side begins.
  const qsizetype suffixStart = suffixSideRange.end() - suffix;
  const std::optional<QString> suffixText = suffixSide.substring({suffixStart, suffix});
  if (suffixText && suffixStart > 0) {
    const std::optional<QString> before = suffixSide.substring({suffixStart - 1, 1});
    if (!before || !startsWithNewline(*before)) {
      const qsizetype lineFeed = suffixText->indexOf(u'\n');
      if (lineFeed >= 0) {
        suffix -= lineFeed + 1;
        if (suffix < 0) return;
      }
    }
  }

  dropCaches();

  qsizetype middleLocation = middleRange.location;
  const qsizetype middleEnd = middleRange.end();
  qsizetype middleSuffixStart = middleEnd - suffix;
  qsizetype gap = middleText->size() - (prefix + suffix);
  if (gap < 0) {
    // The two matched parts overlap in the middle: the overlap is the gap.
    prefix += gap;
    suffix += gap;
    middleSuffixStart -= gap;
    gap = -gap;
    if (prefix < 1 || suffix < 1) return;
  } else {
    if (prefix < 1 || suffix < 1) return;
    const std::optional<QString> gapText =
        m_texts[MergePane::middle].substring({middleLocation + prefix, gap});
    if (gapText) {
      const std::optional<QString> before = m_texts[MergePane::middle].substring({0, middleLocation});
      const std::optional<QString> after =
          m_texts[MergePane::middle].substring({middleEnd, m_texts[MergePane::middle].length() - middleEnd});
      const QString back =
          before ? wholeLineCommonSuffix(TextSlice(*gapText), TextSlice(*before)) : QString();
      QString forward;
      if (after) {
        const qsizetype common = commonPrefixLengths(*after, *gapText).first;
        forward = after->first(wholeLineLength(QStringView(*after).first(common)));
      }
      const bool contextBefore =
          !back.isEmpty() && holdsContext(m_texts[MergePane::middle], {0, middleLocation});
      bool slideBack = false;
      bool slideForward = false;
      if (forward.isEmpty() || !holdsContext(m_texts[MergePane::middle],
                                             {middleEnd, m_texts[MergePane::middle].length() - middleEnd})) {
        slideBack = contextBefore;
      } else if (contextBefore && graphemeCount(back) >= graphemeCount(forward)) {
        slideBack = true;
      } else {
        slideForward = suffixSideRange.end() + forward.size() < suffixSide.length();
      }
      // Every text takes in the lines it slides over, so each must hold them
      // as real text there; the middle's own copy is what they were read from.
      const auto holdsLines = [](const AttributedString& text, TextRange range, const QString& lines) {
        return text.substring(range) == lines && !holdsPlaceholder(text, range);
      };
      const qsizetype n = back.size();
      if (slideBack && n < prefixSideRange.location &&
          holdsLines(m_texts[MergePane::left], {left.location - n, n}, back) &&
          holdsLines(m_texts[MergePane::right], {right.location - n, n}, back) &&
          !holdsPlaceholder(m_texts[MergePane::middle], {middleLocation - n, n})) {
        middleLocation -= n;
        middleSuffixStart -= n;
        left.location -= n;
        right.location -= n;
        prefix += n;
        suffix += n;
        left.length += n;
        right.length += n;
        gap -= n;
      }
      const qsizetype m = forward.size();
      if (slideForward && holdsLines(m_texts[MergePane::left], {left.end(), m}, forward) &&
          holdsLines(m_texts[MergePane::right], {right.end(), m}, forward) &&
          !holdsPlaceholder(m_texts[MergePane::middle], {middleEnd, m})) {
        prefix += m;
        suffix += m;
        left.length += m;
        right.length += m;
        gap -= m;
      }
    }
  }

  if (middleRange.length / 3 < gap) return;
  // Lengths taken from the middle must fit the sides they are applied to.
  if (prefix > prefixSideRange.length || suffix > suffixSideRange.length ||
      !insideText(m_texts[MergePane::left], left) || !insideText(m_texts[MergePane::right], right)) {
    return;
  }

  const TextRange leftPart =
      prefixOnLeft ? TextRange{left.location, prefix} : TextRange{left.end() - suffix, suffix};
  const TextRange rightPart =
      prefixOnLeft ? TextRange{right.end() - suffix, suffix} : TextRange{right.location, prefix};
  // A placeholder's line feed is no text: a matched part holding one would
  // carry real text under a placeholder run, which the pane hides.
  if (holdsPlaceholder(m_texts[MergePane::left], leftPart) ||
      holdsPlaceholder(m_texts[MergePane::right], rightPart) ||
      holdsPlaceholder(m_texts[MergePane::middle], {middleLocation, prefix}) ||
      holdsPlaceholder(m_texts[MergePane::middle], {middleSuffixStart, suffix})) {
    return;
  }

  leftRange = left;
  rightRange = right;
  const AttributedString splitPlaceholder =
      makePlaceholderLine(-3, SegmentType::insertion, QStringLiteral("Empty Split Segment"));
  const auto leftSegment = Keel2Segment::make(-1, SegmentType::insertion);
  const auto rightSegment = Keel2Segment::make(-2, SegmentType::insertion);

  TextRange leftRemainder;
  TextRange rightRemainder;
  writeSegment(m_texts[MergePane::left], leftSegment, leftPart);
  writeSegment(m_texts[MergePane::right], rightSegment, rightPart);
  if (prefixOnLeft) {
    writeSegment(m_texts[MergePane::middle], leftSegment, {middleLocation, prefix});
    writeSegment(m_texts[MergePane::middle], rightSegment, {middleSuffixStart, suffix});
    leftRemainder = {left.location + prefix, left.length - prefix};
    rightRemainder = {right.location, right.length - suffix};
    m_texts[MergePane::left].insert(splitPlaceholder, left.end());
    m_texts[MergePane::right].insert(splitPlaceholder, right.location);
    rightRemainder.location += 1;
  } else {
    writeSegment(m_texts[MergePane::middle], leftSegment, {middleSuffixStart, suffix});
    writeSegment(m_texts[MergePane::middle], rightSegment, {middleLocation, prefix});
    leftRemainder = {left.location, left.length - suffix};
    rightRemainder = {right.location + prefix, right.length - prefix};
    m_texts[MergePane::left].insert(splitPlaceholder, left.location);
    leftRemainder.location += 1;
    m_texts[MergePane::right].insert(splitPlaceholder, right.end());
  }

  if (leftRemainder.length != 0 || gap != 0 || rightRemainder.length != 0) {
    const AttributedString gapPlaceholder =
        makePlaceholderLine(-4, SegmentType::unmatched, QStringLiteral("Empty Gap Segment"));
    if (leftRemainder.length == 0) {
      m_texts[MergePane::left].insert(gapPlaceholder, leftRemainder.location);
      leftRemainder.length = 1;
    }
    if (rightRemainder.length == 0) {
      m_texts[MergePane::right].insert(gapPlaceholder, rightRemainder.location);
      rightRemainder.length = 1;
    }
    if (gap == 0) m_texts[MergePane::middle].insert(gapPlaceholder, middleLocation + prefix);
  }

  dropCaches();
  renumberSegments();

  const bool sideRemains = leftRemainder.length > 0 || rightRemainder.length > 0;
  leftRange = leftRemainder;
  rightRange = rightRemainder;
  middleRange = {middleLocation + prefix,
                 sideRemains ? std::max<qsizetype>(gap, 1) : std::max<qsizetype>(gap, 0)};
}

}  // namespace vantry
