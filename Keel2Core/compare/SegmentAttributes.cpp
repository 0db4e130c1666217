/*
 * Reads and writes the attributes that tie each stretch of a text to its numbered, typed segment.
 * Look-ups by position ask the text directly, while look-ups by number run a binary search over
 * positions and so need numbers that rise along the text. Walks over the whole text read one run
 * at a time. The functions that change attributes over a given range cut it to the text first and
 * do nothing when it is empty. After an edit, the text around it is searched for the nearest
 * segments, which then fill stretches that have none.
 */
#include "Keel2Core/compare/SegmentAttributes.h"

#include "Utilities/AttributeSequence.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::TextRange;

AttributeKey keel2SegmentKey() {
  // A function-local static is initialised once even when two threads ask for the key at the same
  // moment, as can happen when both sides are worked on in parallel. The same holds for the other
  // keys.
  static const AttributeKey key(QStringLiteral("com.quendar.vantryUtilities.Keel2SegmentAttribute"));
  return key;
}

AttributeKey emptySegmentKey() {
  static const AttributeKey key(QStringLiteral("com.quendar.vantryUtilities.emptySegment"));
  return key;
}

AttributeKey keel2UntouchedConflictSegmentKey() {
  static const AttributeKey key(QStringLiteral("com.quendar.vantryUtilities.keel2UntouchedConflictSegment"));
  return key;
}

AttributeKey keel2OutOfPlaceSegmentKey() {
  static const AttributeKey key(QStringLiteral("keel2OutOfPlaceSegment"));
  return key;
}

AttributeKey keel2RestitchCandidateKey() {
  static const AttributeKey key(QStringLiteral("keel2RestitchCandidate"));
  return key;
}

// Keeps the part of the range that lies in the text: with length 10, {-2, 5} becomes {0, 3} and
// {12, 4} becomes {10, 0}. A negative length gives an empty range, because the end is never put
// before the start.
TextRange clampedRange(TextRange range, qsizetype length) {
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
  const qsizetype stop = std::clamp<qsizetype>(range.end(), start, length);
  return {start, stop - start};
}

AttributedString makeContextAttributedString(const QString& text) {
  return makeSegmentRun(text, 0, SegmentType::context);
}

AttributedString makeSegmentRun(const QString& text, std::int64_t index, SegmentType type) {
  AttributedString result(text);
  // An empty text has no characters to carry the segment, so its number and type are lost.
  if (!text.isEmpty())
    result.addAttribute(keel2SegmentKey(), Keel2Segment::make(index, type), {0, text.size()});
  return result;
}

AttributedString makePlaceholderLine(std::shared_ptr<const Keel2Segment> segment, const QString& reason) {
  return AttributedString(QStringLiteral("\n"),
                          {{keel2SegmentKey(), platform::AttributeValue(std::move(segment))},
                           {emptySegmentKey(), platform::AttributeValue::make(reason)}});
}

AttributedString makePlaceholderLine(std::int64_t index, SegmentType type, const QString& reason) {
  return makePlaceholderLine(Keel2Segment::make(index, type), reason);
}

std::optional<std::vector<SegmentAndRange>> segmentsAndRanges(
    const std::vector<std::pair<AttributeValue, TextRange>>& valuesAndRanges) {
  std::vector<SegmentAndRange> result;
  result.reserve(valuesAndRanges.size());
  for (const auto& [value, range] : valuesAndRanges) {
    auto segment = value.as<Keel2Segment>();
    // All or nothing: a single value that is not a Keel2Segment discards the whole list, so
    // callers never work on a partial one.
    if (!segment) return std::nullopt;
    result.emplace_back(std::move(segment), range);
  }
  return result;
}

std::optional<std::vector<SegmentAndRange>> segmentsAndRanges(const AttributedString& text) {
  return segmentsAndRanges(valuesAndRanges(text, keel2SegmentKey()));
}

// Positions outside the text are pulled to its nearest character, so the end of the text answers
// the last segment. Only an empty text, or a character without a segment, gives null.
std::shared_ptr<const Segment> segmentAt(const AttributedString& text, qsizetype position) {
  if (text.isEmpty()) return nullptr;
  return text.attribute(keel2SegmentKey(), std::clamp<qsizetype>(position, 0, text.length() - 1))
      .as<Keel2Segment>();
}

// Unlike segmentAt this passes the position on unchanged, so the caller has to keep it within the
// text.
std::shared_ptr<const Keel2Segment> keel2SegmentAt(const AttributedString& text, qsizetype position) {
  return text.attribute(keel2SegmentKey(), position).as<Keel2Segment>();
}

std::shared_ptr<const Keel2Segment> keel2SegmentAt(const AttributedString& text, qsizetype position,
                                                   TextRange* longestRange, TextRange limit) {
  return text.attribute(keel2SegmentKey(), position, longestRange, limit).as<Keel2Segment>();
}

std::int64_t segmentIndexAt(const AttributedString& text, qsizetype position) {
  const auto segment = segmentAt(text, position);
  // 0 is also the number of the first segment after a renumbering; a caller that must tell the two
  // cases apart asks segmentAt.
  return segment ? segment->index() : 0;
}

std::pair<std::shared_ptr<const Segment>, TextRange> segmentAtLongestEffectiveRange(
    const AttributedString& text, qsizetype position, std::optional<TextRange> limit) {
  TextRange range;
  auto segment = keel2SegmentAt(text, position, &range, limit.value_or(TextRange{0, text.length()}));
  return {std::move(segment), range};
}

std::optional<TextRange> segmentRangeAt(const AttributedString& text, qsizetype position) {
  TextRange range;
  if (text.attribute(keel2SegmentKey(), position, &range, {0, text.length()}).isNull()) return std::nullopt;
  return range;
}

bool hasAttribute(const AttributedString& text, AttributeKey key, qsizetype position) {
  return !text.attribute(key, position).isNull();
}

bool isEmptySegmentAt(const AttributedString& text, qsizetype position) {
  return hasAttribute(text, emptySegmentKey(), position);
}

bool isOutOfPlaceSegmentAt(const AttributedString& text, qsizetype position) {
  return hasAttribute(text, keel2OutOfPlaceSegmentKey(), position);
}

bool isUntouchedConflictSegmentAt(const AttributedString& text, qsizetype position) {
  return hasAttribute(text, keel2UntouchedConflictSegmentKey(), position);
}

namespace {

// Accepts a candidate only if it is not empty and its first and last characters lie before the
// window's end. For the window {10, 20}, {15, 15} passes while {30, 1} and {15, 0} do not; a
// refusal ends the search.
bool insideWindow(TextRange candidate, TextRange window) {
  const qsizetype first = candidate.location - window.location;
  const qsizetype last = candidate.end() - 1 - window.location;
  return candidate.length > 0 && first < window.length && last >= 0 && last < window.length;
}

// The search by number, each probe measuring its segment's whole stretch;
// where it stops for a number no segment has decides what it answers.
std::optional<TextRange> searchMeasuringSegments(const AttributedString& text, std::int64_t index,
                                                 TextRange current) {
  const TextRange whole{0, text.length()};
  for (;;) {
    if (current.length <= 0) return std::nullopt;
    const qsizetype probe = current.location + current.length / 2;
    TextRange found;
    const auto segment = keel2SegmentAt(text, probe, &found, whole);
    if (!segment) return std::nullopt;
    if (segment->index() == index) return found;
    const bool greater = segment->index() > index;
    std::optional<TextRange> candidate;
    // The next window leaves out the probed segment, so the window shrinks with every step and the
    // loop ends.
    if (greater) {
      candidate = TextRange{current.location, found.location - current.location};
    } else if (found.end() >= current.location) {
      candidate = TextRange{found.end(), current.end() - found.end()};
    }
    if (candidate && insideWindow(*candidate, current)) {
      current = *candidate;
      continue;
    }
    // The number is absent, and the last probe decides. With 0 at {0, 6} and 2 at {6, 2}, a search
    // for 1 stops on segment 2 and answers the insertion point {6, 0}. With 0 at {0, 4} and 2 at
    // {4, 4} it stops on segment 0 and answers nothing, while a search for 3 answers the end of
    // the text, {8, 0}.
    if (greater) return TextRange{found.location, 0};
    if (found.end() == text.length()) return TextRange{text.length(), 0};
    return std::nullopt;
  }
}

// The segment numbered `index` in `window`, found stepping over the run a
// probe lands in: a coloured segment is many runs, of which only the one
// found is measured whole. None when no segment in the window has it.
std::optional<TextRange> findNumberedSegment(const AttributedString& text, std::int64_t index,
                                             TextRange current) {
  while (current.length > 0) {
    const qsizetype probe = current.location + current.length / 2;
    TextRange run;
    // The run may be only a piece of its segment. Stepping past it can land in the same segment
    // again, which costs another probe but can't miss the number.
    const auto segment = text.attribute(keel2SegmentKey(), probe, &run).as<Keel2Segment>();
    if (!segment) return std::nullopt;
    if (segment->index() == index) {
      TextRange found;
      // Measured against the whole text, so the answer may reach beyond the window searched.
      keel2SegmentAt(text, probe, &found, TextRange{0, text.length()});
      return found;
    }
    const TextRange candidate = segment->index() > index
                                    ? TextRange{current.location, run.location - current.location}
                                    : TextRange{run.end(), current.end() - run.end()};
    if (!insideWindow(candidate, current)) return std::nullopt;
    current = candidate;
  }
  return std::nullopt;
}

}  // namespace

// An answer of length zero is a place, not a segment. Callers that need a real segment must check
// the length or read the segment found there.
std::optional<TextRange> rangeOfSegmentIndex(const AttributedString& text, std::int64_t index,
                                             std::optional<TextRange> window) {
  const TextRange searched = window.value_or(TextRange{0, text.length()});
  if (const std::optional<TextRange> found = findNumberedSegment(text, index, searched)) return found;
  // A number no segment has is answered as the search measuring every probe
  // answers it: an insertion point or nothing, by where it stops.
  return searchMeasuringSegments(text, index, searched);
}

std::optional<SegmentAndRange> segmentAndRangeOfSegmentIndex(const AttributedString& text,
                                                             std::int64_t index) {
  const auto range = rangeOfSegmentIndex(text, index);
  if (!range) return std::nullopt;
  // Reads whatever segment lies at the found place. For an absent number that can be a neighbour,
  // paired with an empty range, so the segment's own index() says which one was found.
  auto segment = std::dynamic_pointer_cast<const Keel2Segment>(segmentAt(text, range->location));
  if (!segment) return std::nullopt;
  return SegmentAndRange{std::move(segment), *range};
}

std::optional<SegmentType> segmentTypeOfSegmentIndex(const AttributedString& text, std::int64_t index) {
  const auto found = segmentAndRangeOfSegmentIndex(text, index);
  if (!found) return std::nullopt;
  return found->first->type();
}

bool isEmptySegmentOfSegmentIndex(const AttributedString& text, std::int64_t index) {
  const auto range = rangeOfSegmentIndex(text, index);
  // An insertion point at the end of the text has no character to read, so it is answered before
  // the attributes are asked.
  if (!range || range->location >= text.length()) return false;
  if (isEmptySegmentAt(text, range->location)) return true;
  // A segment also counts as empty when the mark sits on its second character instead of its
  // first.
  return range->length >= 2 && range->location + 1 < text.length() &&
         isEmptySegmentAt(text, range->location + 1);
}

std::vector<NonContextSegment> nonContextSegments(const AttributedString& text, TextRange range) {
  std::vector<NonContextSegment> result;
  const TextRange whole{0, text.length()};
  const TextRange within = clampedRange(range, text.length());
  if (within.isEmpty()) return result;
  // One walk over the runs instead of a look-up a segment; a stretch at an
  // end of the range may reach beyond it and is measured whole.
  text.enumerateAttribute(keel2SegmentKey(), within,
                          [&](const platform::AttributeValue& value, TextRange stretch, bool&) {
                            const auto segment = value.as<Keel2Segment>();
                            if (!segment || segment->type() == SegmentType::context) return;
                            TextRange found = stretch;
                            // Only a stretch touching an end of the range can have been cut: for
                            // the range {5, 10}, a segment at {3, 4} shows up as {5, 2} and is
                            // measured again as {3, 4}.
                            if (stretch.location == within.location || stretch.end() == within.end())
                              keel2SegmentAt(text, stretch.location, &found, whole);
                            result.push_back({segment->index(), segment->type(), found});
                          });
  return result;
}

void enumerateOutOfPlaceSegments(const AttributedString& text, const std::function<void(TextRange)>& visit) {
  for (const auto& [value, range] : valuesAndRanges(text, keel2OutOfPlaceSegmentKey())) visit(range);
}

void enumerateSegments(const AttributedString& text,
                       const std::function<void(SegmentType, TextRange)>& visit) {
  const auto segments = segmentsAndRanges(text);
  // If the segments can't be read as a whole, no run is visited, not even those ahead of the
  // unreadable one.
  if (!segments) return;
  for (const auto& [segment, range] : *segments) visit(segment->type(), range);
}

std::vector<QString> nonEmptySegmentTexts(const AttributedString& text) {
  std::vector<QString> result;
  for (qsizetype position = 0; position < text.length();) {
    TextRange found;
    const auto segment = keel2SegmentAt(text, position, &found, {position, text.length() - position});
    // The mark is read at the first character of the run only, so a placeholder further in doesn't
    // exclude the text.
    if (segment && !isEmptySegmentAt(text, found.location)) {
      if (auto piece = text.substring(found)) result.push_back(std::move(*piece));
    }
    // Moves on by at least one character even if the run found is empty, or the loop would never
    // end.
    position = std::max(found.end(), position + 1);
  }
  return result;
}

// Spreads the segment found at `position` over `range`, sharing the same segment object. The
// position must lie in the text, whereas the range may reach outside it.
void applySegmentAt(AttributedString& text, qsizetype position, TextRange range) {
  const auto segment = keel2SegmentAt(text, position);
  const TextRange target = clampedRange(range, text.length());
  if (!segment || target.isEmpty()) return;
  text.addAttribute(keel2SegmentKey(), segment, target);
}

void addEmptySegmentAttribute(AttributedString& text, const QString& reason, TextRange range) {
  const TextRange target = clampedRange(range, text.length());
  if (target.isEmpty()) return;
  text.addAttribute(emptySegmentKey(), AttributeValue::make(reason), target);
}

void removeAttribute(AttributedString& text, AttributeKey key, TextRange range) {
  const TextRange target = clampedRange(range, text.length());
  if (target.isEmpty()) return;
  text.removeAttribute(key, target);
}

void removeEmptySegmentAttribute(AttributedString& text, TextRange range) {
  removeAttribute(text, emptySegmentKey(), range);
}

void removeUntouchedConflictAttribute(AttributedString& text, TextRange range) {
  removeAttribute(text, keel2UntouchedConflictSegmentKey(), range);
}

// Widens an edited range to the far ends of the nearest stretches with a segment, stepping over
// those without. Where there is none on a side, the range grows towards that end of the text.
TextRange segmentBoundaries(const AttributedString& text, TextRange edited) {
  const qsizetype length = text.length();
  const qsizetype location = edited.location;
  qsizetype start = location;
  if (location > 0 && length > 0) {
    qsizetype probe = std::min(location, length - 1);
    TextRange found;
    for (;;) {
      const auto segment = keel2SegmentAt(text, probe, &found, {0, location});
      if (segment) break;
      const qsizetype next = found.location - 1;
      // Going on needs a probe strictly further left; otherwise the loop could stay on one stretch
      // for ever.
      if (next <= 0 || next >= probe) break;
      probe = next;
    }
    start = std::min(found.location, location);
  }
  const qsizetype editEnd = location + edited.length;
  qsizetype end = editEnd;
  if (editEnd >= 0 && editEnd < length) {
    qsizetype probe = editEnd;
    TextRange found;
    for (;;) {
      // With the edit ending at 6 in a text of 10, a bare stretch {6, 2} moves the probe to 8; the
      // segment at {8, 2} then sets the end to 10.
      const auto segment = keel2SegmentAt(text, probe, &found, {editEnd, length - editEnd});
      if (segment || found.end() <= probe || found.end() >= length) break;
      probe = found.end();
    }
    end = std::max(editEnd, found.end());
  }
  return {start, std::max<qsizetype>(end - start, 0)};
}

void fillMissingSegments(AttributedString& text, TextRange edited) {
  const TextRange bounds = clampedRange(segmentBoundaries(text, edited), text.length());
  if (bounds.isEmpty()) return;
  std::shared_ptr<const Keel2Segment> current;
  // Walks from right to left so that a bare stretch takes the segment that follows it: with A at
  // {0, 3}, nothing at {3, 2} and B at {5, 4}, the middle becomes B. A bare stretch with no
  // segment after it within the bounds stays bare.
  for (qsizetype position = bounds.end() - 1; position >= bounds.location;) {
    TextRange found;
    const AttributeValue value = text.attribute(keel2SegmentKey(), position, &found, bounds);
    if (auto segment = value.as<Keel2Segment>()) {
      current = std::move(segment);
    } else if (current && !found.isEmpty()) {
      text.addAttribute(keel2SegmentKey(), current, found);
    }
    position = std::min(found.location, position) - 1;
  }
}

}  // namespace vantry
