#pragma once

#include "Keel2Core/compare/Keel2Segment.h"
#include "platform/AttributeKey.h"
#include "platform/AttributedString.h"
#include "platform/TextRange.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The attribute keys of compare and merge texts; each is made once, on first
// use, and may be used from any thread.
platform::AttributeKey keel2SegmentKey();                   // a Keel2Segment, on every character
platform::AttributeKey emptySegmentKey();                   // a reason text, on placeholder runs
platform::AttributeKey keel2UntouchedConflictSegmentKey();  // presence only
platform::AttributeKey keel2OutOfPlaceSegmentKey();         // presence only
platform::AttributeKey keel2RestitchCandidateKey();         // a text grouping the pieces of a split block

using SegmentAndRange = std::pair<std::shared_ptr<const Keel2Segment>, platform::TextRange>;

struct NonContextSegment {
  std::int64_t index = 0;
  SegmentType type = SegmentType::context;
  platform::TextRange range;
};

// The whole of `text` as one context segment numbered 0.
platform::AttributedString makeContextAttributedString(const QString& text);
// `text` as one run of a new segment; an empty text stays empty.
platform::AttributedString makeSegmentRun(const QString& text, std::int64_t index, SegmentType type);
// A placeholder line: "\n" carrying `segment` and the empty-segment `reason`.
platform::AttributedString makePlaceholderLine(std::shared_ptr<const Keel2Segment> segment,
                                               const QString& reason);
platform::AttributedString makePlaceholderLine(std::int64_t index, SegmentType type, const QString& reason);

// The (value, range) pairs of the segment key as segments; none as soon as
// one value is not a Keel2Segment.
std::optional<std::vector<SegmentAndRange>> segmentsAndRanges(
    const std::vector<std::pair<platform::AttributeValue, platform::TextRange>>& valuesAndRanges);
// Every segment run of `text`, or none when a value is not a segment.
std::optional<std::vector<SegmentAndRange>> segmentsAndRanges(const platform::AttributedString& text);

// Look-ups by position (UTF-16). The "clamped" ones move any position into
// the text; the others answer nothing for a position outside it.
std::shared_ptr<const Segment> segmentAt(const platform::AttributedString& text,
                                         qsizetype position);  // clamped
std::shared_ptr<const Keel2Segment> keel2SegmentAt(const platform::AttributedString& text,
                                                   qsizetype position);
std::int64_t segmentIndexAt(const platform::AttributedString& text,
                            qsizetype position);  // clamped; 0 if none
// The segment at `position` and its run's longest effective range within
// `limit` (the whole text when none); the range is given also without a segment.
std::pair<std::shared_ptr<const Segment>, platform::TextRange> segmentAtLongestEffectiveRange(
    const platform::AttributedString& text, qsizetype position, std::optional<platform::TextRange> limit);
std::optional<platform::TextRange> segmentRangeAt(const platform::AttributedString& text, qsizetype position);
bool hasAttribute(const platform::AttributedString& text, platform::AttributeKey key, qsizetype position);
bool isEmptySegmentAt(const platform::AttributedString& text, qsizetype position);
bool isOutOfPlaceSegmentAt(const platform::AttributedString& text, qsizetype position);
bool isUntouchedConflictSegmentAt(const platform::AttributedString& text, qsizetype position);

// Look-ups by segment number; the numbers must rise along the text. A number
// no run carries gives an empty range where it would start, or nothing.
std::optional<platform::TextRange> rangeOfSegmentIndex(
    const platform::AttributedString& text, std::int64_t index,
    std::optional<platform::TextRange> window = std::nullopt);
std::optional<SegmentAndRange> segmentAndRangeOfSegmentIndex(const platform::AttributedString& text,
                                                             std::int64_t index);
std::optional<SegmentType> segmentTypeOfSegmentIndex(const platform::AttributedString& text,
                                                     std::int64_t index);
bool isEmptySegmentOfSegmentIndex(const platform::AttributedString& text, std::int64_t index);

// Walks, in text order.
std::vector<NonContextSegment> nonContextSegments(const platform::AttributedString& text,
                                                  platform::TextRange range);
void enumerateOutOfPlaceSegments(const platform::AttributedString& text,
                                 const std::function<void(platform::TextRange)>& visit);
void enumerateSegments(const platform::AttributedString& text,
                       const std::function<void(SegmentType, platform::TextRange)>& visit);
// The text of every segment run that is not a placeholder.
std::vector<QString> nonEmptySegmentTexts(const platform::AttributedString& text);

// Edits. Ranges are cut to the text; a position outside it does nothing.
void applySegmentAt(platform::AttributedString& text, qsizetype position, platform::TextRange range);
void addEmptySegmentAttribute(platform::AttributedString& text, const QString& reason,
                              platform::TextRange range);
void removeAttribute(platform::AttributedString& text, platform::AttributeKey key, platform::TextRange range);
void removeEmptySegmentAttribute(platform::AttributedString& text, platform::TextRange range);
void removeUntouchedConflictAttribute(platform::AttributedString& text, platform::TextRange range);
// Gives the runs near an edit that lost their segment the segment that follows them.
void fillMissingSegments(platform::AttributedString& text, platform::TextRange edited);
// `edited` widened to the whole segment runs around it.
platform::TextRange segmentBoundaries(const platform::AttributedString& text, platform::TextRange edited);

// The segment stored at `position` with its longest run within `limit`.
std::shared_ptr<const Keel2Segment> keel2SegmentAt(const platform::AttributedString& text, qsizetype position,
                                                   platform::TextRange* longestRange,
                                                   platform::TextRange limit);

// A range cut to [0, length).
platform::TextRange clampedRange(platform::TextRange range, qsizetype length);

}  // namespace vantry
