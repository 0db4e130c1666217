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

namespace {

// Provisional indexes of the runs a gap split writes; the renumbering that
// ends the split replaces them.
constexpr std::int64_t kLeftPartIndex = -1;          // the left side's matched lines
constexpr std::int64_t kRightPartIndex = -2;         // the right side's matched lines
constexpr std::int64_t kSplitPlaceholderIndex = -3;  // where a side lacks the other's part
constexpr std::int64_t kGapPlaceholderIndex = -4;    // where a text has no gap

// How one unmatched triple is cut: the middle's lines shared with the prefix
// side, the gap, and its lines shared with the suffix side. Positions are
// UTF-16; `left` and `right` are the side ranges, widened by a slide.
struct GapSplitPlan {
  bool prefixOnLeft = true;
  qsizetype prefix = 0;
  qsizetype suffix = 0;
  qsizetype gap = 0;
  TextRange left;
  TextRange right;
  qsizetype middleLocation = 0;
  qsizetype middleEnd = 0;
  qsizetype middleSuffixStart = 0;

  TextRange& prefixSide() { return prefixOnLeft ? left : right; }
  TextRange& suffixSide() { return prefixOnLeft ? right : left; }
};

struct GapSplitTexts {
  QString left;
  QString middle;
  QString right;
};

// The longer whole-line prefix the middle shares with a side, and the suffix
// it shares with the other side, begun at a line of that side. None when the
// suffix cannot begin at a line.
std::optional<GapSplitPlan> matchedParts(const MergePaneArray<AttributedString>& texts,
                                         const GapSplitTexts& parts, TextRange leftRange,
                                         TextRange rightRange) {
  const auto wholeLinePrefix = [&](const QString& side) {
    const qsizetype common = commonPrefixLengths(parts.middle, side).first;
    return wholeLineLength(QStringView(parts.middle).first(common));
  };
  const qsizetype leftPrefix = wholeLinePrefix(parts.left);
  const qsizetype rightPrefix = wholeLinePrefix(parts.right);
  const qsizetype leftSuffix = commonSuffixLengths(parts.middle, parts.left).first;
  const qsizetype rightSuffix = commonSuffixLengths(parts.middle, parts.right).first;

  GapSplitPlan plan;
  plan.prefixOnLeft = leftPrefix >= rightPrefix;
  plan.prefix = std::max(leftPrefix, rightPrefix);
  plan.suffix = plan.prefixOnLeft ? rightSuffix : leftSuffix;
  plan.left = leftRange;
  plan.right = rightRange;
  const AttributedString& suffixSide = texts[plan.prefixOnLeft ? MergePane::right : MergePane::left];

  const qsizetype suffixStart = plan.suffixSide().end() - plan.suffix;
  const std::optional<QString> suffixText = suffixSide.substring({suffixStart, plan.suffix});
  if (suffixText && suffixStart > 0) {
    const std::optional<QString> before = suffixSide.substring({suffixStart - 1, 1});
    if (!before || !startsWithNewline(*before)) {
      const qsizetype lineFeed = suffixText->indexOf(u'\n');
      if (lineFeed >= 0) {
        plan.suffix -= lineFeed + 1;
        if (plan.suffix < 0) return std::nullopt;
      }
    }
  }
  return plan;
}

// Moves the gap over whole context lines it repeats just above (or below)
// it, when every text holds those lines as real text there: the gap then
// stands where the repeated lines begin.
void slideOverRepeatedLines(const MergePaneArray<AttributedString>& texts, GapSplitPlan& plan) {
  const AttributedString& middle = texts[MergePane::middle];
  const std::optional<QString> gapText = middle.substring({plan.middleLocation + plan.prefix, plan.gap});
  if (!gapText) return;
  const std::optional<QString> before = middle.substring({0, plan.middleLocation});
  const std::optional<QString> after = middle.substring({plan.middleEnd, middle.length() - plan.middleEnd});
  const QString back =
      before ? ThreeAttributedStrings::wholeLineCommonSuffix(TextSlice(*gapText), TextSlice(*before))
             : QString();
  QString forward;
  if (after) {
    const qsizetype common = commonPrefixLengths(*after, *gapText).first;
    forward = after->first(wholeLineLength(QStringView(*after).first(common)));
  }
  const AttributedString& suffixSide = texts[plan.prefixOnLeft ? MergePane::right : MergePane::left];
  const bool contextBefore = !back.isEmpty() && holdsContext(middle, {0, plan.middleLocation});
  bool slideBack = false;
  bool slideForward = false;
  if (forward.isEmpty() || !holdsContext(middle, {plan.middleEnd, middle.length() - plan.middleEnd})) {
    slideBack = contextBefore;
  } else if (contextBefore && graphemeCount(back) >= graphemeCount(forward)) {
    slideBack = true;
  } else {
    slideForward = plan.suffixSide().end() + forward.size() < suffixSide.length();
  }
  // Every text takes in the lines it slides over, so each must hold them
  // as real text there; the middle's own copy is what they were read from.
  const auto holdsLines = [](const AttributedString& text, TextRange range, const QString& lines) {
    return text.substring(range) == lines && !holdsPlaceholder(text, range);
  };
  const qsizetype n = back.size();
  if (slideBack && n < plan.prefixSide().location &&
      holdsLines(texts[MergePane::left], {plan.left.location - n, n}, back) &&
      holdsLines(texts[MergePane::right], {plan.right.location - n, n}, back) &&
      !holdsPlaceholder(middle, {plan.middleLocation - n, n})) {
    plan.middleLocation -= n;
    plan.middleSuffixStart -= n;
    plan.left.location -= n;
    plan.right.location -= n;
    plan.prefix += n;
    plan.suffix += n;
    plan.left.length += n;
    plan.right.length += n;
    plan.gap -= n;
  }
  const qsizetype m = forward.size();
  if (slideForward && holdsLines(texts[MergePane::left], {plan.left.end(), m}, forward) &&
      holdsLines(texts[MergePane::right], {plan.right.end(), m}, forward) &&
      !holdsPlaceholder(middle, {plan.middleEnd, m})) {
    plan.prefix += m;
    plan.suffix += m;
    plan.left.length += m;
    plan.right.length += m;
    plan.gap -= m;
  }
}

// Places the gap between the two matched parts of the middle; parts that
// overlap leave the overlap as the gap. False when a part is empty.
bool placeGap(const MergePaneArray<AttributedString>& texts, GapSplitPlan& plan, TextRange middleRange,
              qsizetype middleLength) {
  plan.middleLocation = middleRange.location;
  plan.middleEnd = middleRange.end();
  plan.middleSuffixStart = plan.middleEnd - plan.suffix;
  plan.gap = middleLength - (plan.prefix + plan.suffix);
  if (plan.gap < 0) {
    plan.prefix += plan.gap;
    plan.suffix += plan.gap;
    plan.middleSuffixStart -= plan.gap;
    plan.gap = -plan.gap;
    return plan.prefix >= 1 && plan.suffix >= 1;
  }
  if (plan.prefix < 1 || plan.suffix < 1) return false;
  slideOverRepeatedLines(texts, plan);
  return true;
}

// The left and right side's matched parts.
TextRange leftPart(const GapSplitPlan& plan) {
  return plan.prefixOnLeft ? TextRange{plan.left.location, plan.prefix}
                           : TextRange{plan.left.end() - plan.suffix, plan.suffix};
}
TextRange rightPart(const GapSplitPlan& plan) {
  return plan.prefixOnLeft ? TextRange{plan.right.end() - plan.suffix, plan.suffix}
                           : TextRange{plan.right.location, plan.prefix};
}

// A gap of at most a third of the middle, parts that fit their sides, and
// no placeholder inside a matched part: a placeholder's line feed is no
// text, and a part holding one would carry real text under a run the pane
// hides.
bool fitsTexts(const MergePaneArray<AttributedString>& texts, GapSplitPlan& plan, TextRange middleRange) {
  if (middleRange.length / 3 < plan.gap) return false;
  if (plan.prefix > plan.prefixSide().length || plan.suffix > plan.suffixSide().length ||
      !insideText(texts[MergePane::left], plan.left) || !insideText(texts[MergePane::right], plan.right)) {
    return false;
  }
  return !holdsPlaceholder(texts[MergePane::left], leftPart(plan)) &&
         !holdsPlaceholder(texts[MergePane::right], rightPart(plan)) &&
         !holdsPlaceholder(texts[MergePane::middle], {plan.middleLocation, plan.prefix}) &&
         !holdsPlaceholder(texts[MergePane::middle], {plan.middleSuffixStart, plan.suffix});
}

struct GapRemainders {
  TextRange left;
  TextRange right;
};

// Writes the matched parts as two insertions, a placeholder where each side
// lacks the other's part, and a placeholder where a text has no gap; answers
// what is left of each side for the gap.
GapRemainders writeSplit(MergePaneArray<AttributedString>& texts, const GapSplitPlan& plan) {
  const AttributedString splitPlaceholder = makePlaceholderLine(
      kSplitPlaceholderIndex, SegmentType::insertion, QStringLiteral("Empty Split Segment"));
  const auto leftSegment = Keel2Segment::make(kLeftPartIndex, SegmentType::insertion);
  const auto rightSegment = Keel2Segment::make(kRightPartIndex, SegmentType::insertion);
  const TextRange left = plan.left;
  const TextRange right = plan.right;

  GapRemainders remainders;
  writeSegment(texts[MergePane::left], leftSegment, leftPart(plan));
  writeSegment(texts[MergePane::right], rightSegment, rightPart(plan));
  if (plan.prefixOnLeft) {
    writeSegment(texts[MergePane::middle], leftSegment, {plan.middleLocation, plan.prefix});
    writeSegment(texts[MergePane::middle], rightSegment, {plan.middleSuffixStart, plan.suffix});
    remainders.left = {left.location + plan.prefix, left.length - plan.prefix};
    remainders.right = {right.location, right.length - plan.suffix};
    texts[MergePane::left].insert(splitPlaceholder, left.end());
    texts[MergePane::right].insert(splitPlaceholder, right.location);
    remainders.right.location += 1;
  } else {
    writeSegment(texts[MergePane::middle], leftSegment, {plan.middleSuffixStart, plan.suffix});
    writeSegment(texts[MergePane::middle], rightSegment, {plan.middleLocation, plan.prefix});
    remainders.left = {left.location, left.length - plan.suffix};
    remainders.right = {right.location + plan.prefix, right.length - plan.prefix};
    texts[MergePane::left].insert(splitPlaceholder, left.location);
    remainders.left.location += 1;
    texts[MergePane::right].insert(splitPlaceholder, right.end());
  }

  if (remainders.left.length != 0 || plan.gap != 0 || remainders.right.length != 0) {
    const AttributedString gapPlaceholder = makePlaceholderLine(kGapPlaceholderIndex, SegmentType::unmatched,
                                                                QStringLiteral("Empty Gap Segment"));
    if (remainders.left.length == 0) {
      texts[MergePane::left].insert(gapPlaceholder, remainders.left.location);
      remainders.left.length = 1;
    }
    if (remainders.right.length == 0) {
      texts[MergePane::right].insert(gapPlaceholder, remainders.right.location);
      remainders.right.length = 1;
    }
    if (plan.gap == 0) texts[MergePane::middle].insert(gapPlaceholder, plan.middleLocation + plan.prefix);
  }
  return remainders;
}

}  // namespace

void ThreeAttributedStrings::splitGap(TextRange& leftRange, TextRange& middleRange, TextRange& rightRange) {
  const std::optional<QString> leftText = m_texts[MergePane::left].substring(leftRange);
  const std::optional<QString> middleText = m_texts[MergePane::middle].substring(middleRange);
  const std::optional<QString> rightText = m_texts[MergePane::right].substring(rightRange);
  if (!leftText || !middleText || !rightText) return;
  const std::shared_ptr<const Segment> middleSegment =
      segmentAt(m_texts[MergePane::middle], middleRange.location);
  if (middleSegment && middleSegment->type() != SegmentType::unmatched) return;

  std::optional<GapSplitPlan> plan =
      matchedParts(m_texts, {*leftText, *middleText, *rightText}, leftRange, rightRange);
  if (!plan) return;
  dropCaches();
  if (!placeGap(m_texts, *plan, middleRange, middleText->size())) return;
  if (!fitsTexts(m_texts, *plan, middleRange)) return;

  const GapRemainders remainders = writeSplit(m_texts, *plan);
  dropCaches();
  renumberSegments();

  const bool sideRemains = remainders.left.length > 0 || remainders.right.length > 0;
  leftRange = remainders.left;
  rightRange = remainders.right;
  middleRange = {plan->middleLocation + plan->prefix,
                 sideRemains ? std::max<qsizetype>(plan->gap, 1) : std::max<qsizetype>(plan->gap, 0)};
}

}  // namespace vantry
