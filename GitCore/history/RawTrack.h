#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

// One lane segment of a history row. A child track runs from lane `from` at
// the row's upper edge to lane `to` at its centre line; a parent track from
// `from` at the centre line to `to` at the lower edge. Lanes count from 0 at
// the left.
struct RawTrack {
  std::int16_t from = 0;
  std::int16_t to = 0;
  // 0 for the first row's first-parent line, 1 to 7 from the colour pool.
  std::int8_t colourIndex = 0;
  // A merge parent led into a lane of the same row that already runs to it:
  // the track ends at the lower edge and the next row does not continue it.
  bool isNonFinalMerge = false;
  // The SHA the lane runs to; kept only on the newest row handed out.
  std::optional<QString> toSHA;

  QString target() const { return toSHA.value_or(QString()); }

  // isNonFinalMerge takes no part; an absent target equals the empty text.
  friend bool operator==(const RawTrack& a, const RawTrack& b) {
    return a.from == b.from && a.to == b.to && a.colourIndex == b.colourIndex && a.target() == b.target();
  }
};

}  // namespace vantry
