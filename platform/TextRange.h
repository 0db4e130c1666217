#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace platform {

// A half-open range of UTF-16 code units of a text: [location, location + length).
struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;

  constexpr qsizetype end() const { return location + length; }
  constexpr bool isEmpty() const { return length == 0; }
  constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
  // Whether `other` lies wholly inside this range.
  constexpr bool contains(TextRange other) const {
    return other.location >= location && other.end() <= end();
  }

  // The overlap of two ranges; none when they share no position. Two ranges
  // that only touch do not intersect.
  constexpr std::optional<TextRange> intersection(TextRange other) const {
    const qsizetype start = std::max(location, other.location);
    const qsizetype stop = std::min(end(), other.end());
    if (stop <= start) return std::nullopt;
    return TextRange{start, stop - start};
  }

  friend constexpr bool operator==(TextRange, TextRange) = default;
};

}  // namespace platform
