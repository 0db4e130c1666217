#pragma once

#include "platform/AttributedString.h"

#include <functional>
#include <optional>

namespace vantry {

// Look-ups over the runs of the diff text's attributes: the line, hunk or
// delta at a position, the one before it and the one after it, stepping over
// the rows that carry none (headers, status rows, markers, gaps, footers).
// A run is a maximal stretch of equal values of one key. Positions and
// ranges are UTF-16 offsets; none answers "there is no such run".
//
// The delta look-ups read the delta of each file's hunk area
// (`deltaAttribute`), so they find a file's diff lines as one run.

using RangeAt =
    std::function<std::optional<platform::TextRange>(const platform::AttributedString&, qsizetype)>;

std::optional<platform::TextRange> diffLineRange(const platform::AttributedString& text, qsizetype at);
// Also at the text's end, where it answers the last line.
std::optional<platform::TextRange> previousDiffLineRange(const platform::AttributedString& text,
                                                         qsizetype before);
std::optional<platform::TextRange> nextDiffLineRange(const platform::AttributedString& text, qsizetype after);

std::optional<platform::TextRange> diffHunkRange(const platform::AttributedString& text, qsizetype at);
std::optional<platform::TextRange> previousDiffHunkRange(const platform::AttributedString& text,
                                                         qsizetype before);
std::optional<platform::TextRange> nextDiffHunkRange(const platform::AttributedString& text, qsizetype after);

std::optional<platform::TextRange> diffDeltaRange(const platform::AttributedString& text, qsizetype at);
std::optional<platform::TextRange> previousDiffDeltaRange(const platform::AttributedString& text,
                                                          qsizetype before);
std::optional<platform::TextRange> nextDiffDeltaRange(const platform::AttributedString& text,
                                                      qsizetype after);

// The first run of `key` from the end of the run at `after` (`rangeAt`), or
// from `after` when it lies in none.
std::optional<platform::TextRange> nextAttributeRange(const platform::AttributedString& text, qsizetype after,
                                                      const RangeAt& rangeAt, platform::AttributeKey key);

// `range` grown at both ends to whole runs of `key`: the run holding its
// first character, and the run that starts right after its end. An empty
// range comes back unchanged.
platform::TextRange rangeExpanded(const platform::AttributedString& text, platform::TextRange range,
                                  platform::AttributeKey key);
// The same, counting only runs whose value `matching` accepts (all without
// a test), and at the end the run holding the range's last character, so a
// range that ends where a run ends takes in no further run.
platform::TextRange rangeExpanded(const platform::AttributedString& text, platform::TextRange range,
                                  platform::AttributeKey key,
                                  const std::function<bool(const platform::AttributeValue&)>& matching);

}  // namespace vantry
