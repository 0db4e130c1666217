/*
 * Realigns modification blocks whose two sides differ in line count, then joins neighbouring
 * insertions and removals that belong together. Blocks are read from both texts first and paired
 * by position; the alignments work on copies of the block texts, and only then are both texts
 * edited. Segment numbers tie the two texts together, so they are made consecutive before the
 * re-joins look up partners by number, and again after any change. The re-joins mark pairs that
 * still differ in line count, and those marks drive a second round of alignment.
 */
#include "Keel2Core/compare/Resplit.h"

#include "Keel2Core/compare/BothSides.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/LineAlignment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Utilities/AttributeSequence.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdlib>

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

// Two texts that both trim to fewer clusters than this are joined without being compared: 9 and 9
// join at once, 9 and 10 must pass restitchTextsMatch.
constexpr qsizetype kShortRestitchText = 10;  // grapheme clusters

// The value differs at every call, so two marked blocks that touch stay two marks and are aligned
// one by one.
AttributeValue newUuidText() {
  return AttributeValue::make(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

std::vector<ResplitBlock> makeResplitBlocks(const std::vector<SegmentAndRange>& segments,
                                            const AttributedString& text) {
  std::vector<ResplitBlock> blocks;
  for (const auto& [segment, range] : segments) {
    if (segment->type() != SegmentType::modification) continue;
    // A block outside the text keeps its place in the list with no text and a count of 0. Leaving
    // it out would shift every later block against its partner, since computeReplacements pairs by
    // position.
    if (range.location < 0 || range.end() > text.length()) {
      blocks.push_back({range, QString(), 0});
      continue;
    }
    // Counted where the text lies: a large block would be copied only to
    // be found too long to align.
    const auto [first, second] = text.textPieces(range);
    const std::int64_t count = lineBreakCount(first) + lineBreakCount(second);
    // The true count is stored even when the text is left empty, because computeReplacements
    // refuses an oversized block by that count.
    QString blockText =
        count > kMaximumAlignedLinesPerSide ? QString() : text.substring(range).value_or(QString());
    blocks.push_back({range, std::move(blockText), count});
  }
  return blocks;
}

std::vector<ResplitBlock> modificationBlocks(const AttributedString& text) {
  // When the segments can't be read as a whole, the side has no blocks, so nothing is paired and
  // no block of either text is replaced.
  return makeResplitBlocks(segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{}), text);
}

std::int64_t lineBreakCountAt(const AttributedString& text, TextRange range) {
  const auto piece = text.substring(range);
  return piece ? lineBreakCount(*piece) : 0;
}

// Covers the gap between the two as well: {2, 3} and {8, 2} give {2, 8}. In a re-join this takes
// in the context segment that may lie between the candidate and its partner.
TextRange unionOf(TextRange a, TextRange b) {
  const qsizetype start = std::min(a.location, b.location);
  return {start, std::max(a.end(), b.end()) - start};
}

// Removes the placeholder stretches of `range` and makes it one segment of
// `index` and type modification; answers the range after the removals.
TextRange rejoinSide(AttributedString& text, TextRange range, std::int64_t index) {
  for (qsizetype position = range.location; position < range.end() && position < text.length();) {
    TextRange empty;
    const AttributeValue value = text.attribute(emptySegmentKey(), position, &empty, range);
    if (!value.isNull() && !empty.isEmpty()) {
      text.deleteCharacters(empty);
      // The position stays put after a removal, since the text that followed has moved there. In
      // {10, 6} with a placeholder at {12, 1}, the range becomes {10, 5} and the walk goes on at
      // 12.
      range.length -= empty.length;
    } else {
      position = std::max(empty.end(), position + 1);
    }
  }
  // A range that was all placeholder has length zero by now and has nothing left to carry a
  // segment. Otherwise the candidate mark goes too, which keeps a later candidate from joining the
  // same text again.
  if (!range.isEmpty()) {
    text.addAttribute(keel2SegmentKey(), Keel2Segment::make(index, SegmentType::modification), range);
    text.removeAttribute(keel2RestitchCandidateKey(), range);
  }
  return range;
}

// The match of two re-join texts, bounded like the line alignment: texts too
// large to compare within the budget do not match.
bool restitchTextsMatch(const QString& left, const QString& right) {
  // The limit itself still passes: 20,000 by 10,000 characters make 200,000,000 pairs and are
  // compared.
  if (left.size() * right.size() > kMaximumAlignedCharacterPairs) return false;
  return linesMatch(left, right, kRestitchThreshold);
}

// Re-joins one candidate with its partner when they match; answers whether
// it edited the texts.
bool rejoinCandidate(AttributedString& left, AttributedString& right,
                     const std::shared_ptr<const Keel2Segment>& s, TextRange sLeft) {
  if (!s || sLeft.length < 1) return false;
  // The candidates were listed before any edit, so the mark is read again: an earlier re-join may
  // have taken this text in and removed its mark.
  if (!hasAttribute(left, keel2RestitchCandidateKey(), sLeft.location)) return false;
  const auto sRight = rangeOfSegmentIndex(right, s->index());
  if (!sRight) return false;
  std::optional<TextRange> pLeft;
  std::optional<TextRange> pRight;
  // For an insertion the lines are counted on the right and the partner is a removal on the left;
  // any other type is handled as the mirror image. The partner's range on the opposite text is
  // then found by its number.
  if (s->type() == SegmentType::insertion) {
    const auto partner =
        restitchPartner(left, SegmentType::removal, s->index(), lineBreakCountAt(right, *sRight));
    if (!partner) return false;
    pLeft = partner->second;
    pRight = rangeOfSegmentIndex(right, partner->first);
    if (!pRight || right.isEmpty()) return false;
    // rangeOfSegmentIndex can answer an empty range at the very end of the text, where no
    // character can be read, hence the clamp. The test asks only whether some segment is there,
    // not which one.
    if (!keel2SegmentAt(right, std::clamp<qsizetype>(pRight->location, 0, right.length() - 1))) return false;
  } else {
    const auto partner =
        restitchPartner(right, SegmentType::insertion, s->index(), lineBreakCountAt(left, sLeft));
    if (!partner) return false;
    pRight = partner->second;
    pLeft = rangeOfSegmentIndex(left, partner->first);
    if (!pLeft || left.isEmpty()) return false;
    if (!keel2SegmentAt(left, std::clamp<qsizetype>(pLeft->location, 0, left.length() - 1))) return false;
  }
  TextRange l = clampedRange(unionOf(sLeft, *pLeft), left.length());
  TextRange r = clampedRange(unionOf(*sRight, *pRight), right.length());
  const QString leftText = left.substring(l).value_or(QString());
  const QString rightText = right.substring(r).value_or(QString());
  const bool shortTexts = graphemeCount(trimmingWhitespace(leftText)) < kShortRestitchText &&
                          graphemeCount(trimmingWhitespace(rightText)) < kShortRestitchText;
  if (!shortTexts && !restitchTextsMatch(leftText, rightText)) return false;

  // Both sides take the candidate's own number, so the joined blocks still match across the texts.
  // The partner's number, and that of a context segment between them, drop out and leave a gap
  // until the next renumbering.
  l = rejoinSide(left, l, s->index());
  r = rejoinSide(right, r, s->index());
  const auto newLeft = left.substring(l);
  const auto newRight = right.substring(r);
  if (!newLeft && !newRight) return true;
  // Sides with equally many lines already face each other line by line and need no mark. Only a
  // difference sends the pair to the second alignment in rejoinWithoutRenumbering.
  if (newLeft && newRight && splitIntoLines(*newLeft).size() == splitIntoLines(*newRight).size()) return true;
  if (!l.isEmpty()) left.addAttribute(keel2ResplitKey(), newUuidText(), l);
  if (!r.isEmpty()) right.addAttribute(keel2ResplitKey(), newUuidText(), r);
  return true;
}

}  // namespace

platform::AttributeKey keel2ResplitKey() {
  static const platform::AttributeKey key(QStringLiteral("keel2Resplit"));
  return key;
}

bool isAlignable(QStringView left, QStringView right) {
  // The lines splitIntoLines cuts: one a line feed, text after the last left out.
  const qint64 leftCount = lineBreakCount(left);
  const qint64 rightCount = lineBreakCount(right);
  if (leftCount > kMaximumAlignedLinesPerSide || rightCount > kMaximumAlignedLinesPerSide) return false;
  // Both limits apply together: 2000 by 500 lines make exactly 1,000,000 pairs and pass, while
  // 2000 by 501 are refused although each side is within its own limit.
  if (leftCount * rightCount > kMaximumAlignedLinePairs) return false;
  // Counts the characters up to and including the last line feed: "ab\ncd" gives 3. Without a line
  // feed lastIndexOf answers -1, so the count is 0.
  const qint64 leftCharacters = left.lastIndexOf(u'\n') + 1;
  const qint64 rightCharacters = right.lastIndexOf(u'\n') + 1;
  return leftCharacters * rightCharacters <= kMaximumAlignedCharacterPairs;
}

std::int64_t lineBreakCount(QStringView text) { return text.count(u'\n'); }

std::vector<Replacement> computeReplacements(const std::vector<ResplitBlock>& leftBlocks,
                                             const std::vector<ResplitBlock>& rightBlocks) {
  std::vector<size_t> pairs;
  qsizetype pairedLength = 0;
  // The nth block of one side belongs to the nth of the other; blocks beyond the shorter list are
  // left alone, as are pairs with equal line counts.
  for (size_t index = 0; index < std::min(leftBlocks.size(), rightBlocks.size()); ++index) {
    if (leftBlocks[index].lineBreakCount == rightBlocks[index].lineBreakCount) continue;
    pairs.push_back(index);
    pairedLength += leftBlocks[index].text.size() + rightBlocks[index].text.size();
  }
  const auto align = [&](size_t index) -> std::optional<Replacement> {
    const ResplitBlock& leftBlock = leftBlocks[index];
    const ResplitBlock& rightBlock = rightBlocks[index];
    // The stored counts must be tested ahead of isAlignable. An oversized block has an empty text,
    // in which isAlignable would count no lines and let it through.
    if (leftBlock.lineBreakCount > kMaximumAlignedLinesPerSide ||
        rightBlock.lineBreakCount > kMaximumAlignedLinesPerSide ||
        !isAlignable(leftBlock.text, rightBlock.text))
      return std::nullopt;
    auto [leftLines, rightLines] = splitBothIntoLines(leftBlock.text, rightBlock.text);
    auto [l, r] = lcsSplit(leftLines, rightLines);
    return Replacement{std::int64_t(index), leftBlock.range, std::move(l), rightBlock.range, std::move(r)};
  };
  // Each alignment reads only its two block texts, so they may run at once;
  // a few short blocks (a merge resplits every small region) cost less here
  // than the hand-over to the pool.
  constexpr qsizetype kParallelAlignmentLength = 16 * 1024;
  std::vector<Replacement> replacements;
  if (pairs.size() < 2 || pairedLength < kParallelAlignmentLength) {
    for (const size_t index : pairs) {
      if (std::optional<Replacement> replacement = align(index))
        replacements.push_back(std::move(*replacement));
    }
    return replacements;
  }
  // blockingMapped keeps the order of its input, so the replacements ascend along the texts just
  // as in the serial path. Pairs that were refused come back empty and are dropped below.
  QList<std::optional<Replacement>> aligned =
      QtConcurrent::blockingMapped<QList<std::optional<Replacement>>>(pairs, align);
  for (auto& replacement : aligned) {
    if (replacement) replacements.push_back(std::move(*replacement));
  }
  return replacements;
}

void renumberSegments(AttributedString& text) {
  // The new segments are new objects, so no run joins one that is already
  // renumbered: the runs can be read first, in one walk, and then written.
  // A run without a segment ends the renumbering.
  std::vector<std::pair<SegmentType, TextRange>> runs;
  text.enumerateAttribute(keel2SegmentKey(), {0, text.length()},
                          [&runs](const AttributeValue& value, TextRange range, bool& stop) {
                            const auto segment = value.as<Keel2Segment>();
                            if (!segment) {
                              // The text from here on keeps the segments it had.
                              stop = true;
                              return;
                            }
                            // Neighbours of one type grow into one run: insertion, insertion,
                            // context become insertion 0 and context 1.
                            if (!runs.empty() && runs.back().first == segment->type()) {
                              runs.back().second.length += range.length;
                            } else {
                              runs.emplace_back(segment->type(), range);
                            }
                          });
  std::vector<std::pair<TextRange, AttributeValue>> numbered;
  numbered.reserve(runs.size());
  std::int64_t number = 0;
  for (const auto& [type, range] : runs) numbered.emplace_back(range, Keel2Segment::make(number++, type));
  text.addAttribute(keel2SegmentKey(), numbered);
}

// Looks only forward, at the segment after `index` or, across one context segment, the one after
// that. It relies on consecutive numbers; a gap left by a re-join can make the look-up answer none
// or an empty range.
std::optional<std::pair<std::int64_t, TextRange>> restitchPartner(const AttributedString& text,
                                                                  SegmentType type, std::int64_t index,
                                                                  std::int64_t lineCount) {
  const auto first = segmentAndRangeOfSegmentIndex(text, index + 1);
  if (!first) return std::nullopt;
  const auto countAt = [&](TextRange range) -> std::optional<std::int64_t> {
    const auto piece = text.substring(range);
    if (!piece) return std::nullopt;
    return lineBreakCount(*piece);
  };
  if (first->first->type() == type) {
    const auto count = countAt(first->second);
    // A direct neighbour must have exactly the wanted number of lines. If its text can't be read
    // it fits only a count of 0.
    if (count ? *count == lineCount : lineCount == 0) return std::pair{first->first->index(), first->second};
    return std::nullopt;
  }
  if (first->first->type() != SegmentType::context) return std::nullopt;
  const auto second = segmentAndRangeOfSegmentIndex(text, index + 2);
  if (!second || second->first->type() != type) return std::nullopt;
  const std::int64_t contextLines = countAt(first->second).value_or(0);
  // Across a single context line the partner's line count doesn't matter. Across more, the two
  // counts must differ by just the context lines: with 5 wanted and 2 of context, a partner of 3
  // fits and one of 4 does not.
  if (contextLines == 1) return std::pair{second->first->index(), second->second};
  const std::int64_t difference = std::llabs(lineCount - countAt(second->second).value_or(0));
  if (difference == contextLines) return std::pair{second->first->index(), second->second};
  return std::nullopt;
}

namespace {

// The re-joins and realignments of rejoinRestitchCandidates without its
// renumbering; answers whether a text may have changed.
bool rejoinWithoutRenumbering(AttributedString& left, AttributedString& right) {
  std::vector<std::pair<std::shared_ptr<const Keel2Segment>, TextRange>> candidates;
  for (const auto& [value, range] : valuesAndRanges(left, keel2RestitchCandidateKey())) {
    TextRange run;
    // The mark may cover only part of its segment, so the candidate is the segment's whole run in
    // the left text.
    auto segment = keel2SegmentAt(left, range.location, &run, {0, left.length()});
    candidates.emplace_back(std::move(segment), run);
  }
  bool changed = false;
  // Partners have higher numbers and lie further on, so a re-join edits the left text only from
  // its candidate onwards. Going backwards therefore keeps the ranges of the candidates still to
  // come valid; ranges in the right text are looked up afresh each time.
  for (auto entry = candidates.rbegin(); entry != candidates.rend(); ++entry) {
    if (rejoinCandidate(left, right, entry->first, entry->second)) changed = true;
  }

  const auto leftMarks = valuesAndRanges(left, keel2ResplitKey());
  const auto rightMarks = valuesAndRanges(right, keel2ResplitKey());
  auto leftMark = leftMarks.rbegin();
  auto rightMark = rightMarks.rbegin();
  // Marks are paired from the end of both texts, so a replacement of another length doesn't shift
  // the ranges still to be handled.
  for (; leftMark != leftMarks.rend() && rightMark != rightMarks.rend(); ++leftMark, ++rightMark) {
    const auto leftText = left.substring(leftMark->second);
    const auto rightText = right.substring(rightMark->second);
    if (!leftText || !rightText || !isAlignable(*leftText, *rightText)) continue;
    auto [leftLines, rightLines] = splitBothIntoLines(*leftText, *rightText);
    auto [l, r] = lcsSplit(leftLines, rightLines);
    if (l.isEmpty() && r.isEmpty()) continue;
    left.replaceCharacters(leftMark->second, l);
    right.replaceCharacters(rightMark->second, r);
    changed = true;
  }
  return changed;
}

}  // namespace

namespace {

// Renumbers both texts, each on its own thread when they are large.
void renumberBoth(AttributedString& left, AttributedString& right) {
  const SideArray<AttributedString*> texts{{&left, &right}};
  forBothSides(left.length() + right.length(), [&texts](Side side) { renumberSegments(*texts[side]); });
}

}  // namespace

// Renumbers even when nothing was joined. Joining 4 with 6 across context 5 leaves 4 followed by
// 7, and this closes the gap.
void rejoinRestitchCandidates(AttributedString& left, AttributedString& right) {
  rejoinWithoutRenumbering(left, right);
  renumberBoth(left, right);
}

void resplit(AttributedString& left, AttributedString& right) {
  const SideArray<const AttributedString*> texts{{&left, &right}};
  SideArray<std::vector<ResplitBlock>> blocks;
  forBothSides(left.length() + right.length(),
               [&](Side side) { blocks[side] = modificationBlocks(*texts[side]); });
  const std::vector<Replacement> replacements = computeReplacements(blocks[Side::left], blocks[Side::right]);
  // The blocks follow each other along both texts, so each text takes its
  // replacements in one pass.
  std::vector<std::pair<TextRange, const AttributedString*>> leftReplacements;
  std::vector<std::pair<TextRange, const AttributedString*>> rightReplacements;
  leftReplacements.reserve(replacements.size());
  rightReplacements.reserve(replacements.size());
  for (const Replacement& replacement : replacements) {
    // These point into `replacements`, which must stay unchanged until both texts have been
    // edited.
    leftReplacements.emplace_back(replacement.lhsRange, &replacement.lhsReplacement);
    rightReplacements.emplace_back(replacement.rhsRange, &replacement.rhsReplacement);
  }
  // Without a replacement the texts stay as they are, still shared with
  // the texts they were built from rather than copied.
  if (!replacements.empty()) {
    left.replaceCharacters(leftReplacements);
    right.replaceCharacters(rightReplacements);
  }
  // The re-joins need this first: restitchPartner steps to index + 1 and index + 2, and the search
  // by number halves the text on the assumption that numbers rise along it.
  renumberBoth(left, right);
  // Renumbering numbered texts again would make the same segments.
  if (rejoinWithoutRenumbering(left, right)) renumberBoth(left, right);
}

}  // namespace vantry
