#pragma once

#include "platform/AttributedString.h"

#include <optional>

namespace vantry {

// The diff lines, hunks and files of a diff text, found as DiffTextRanges
// finds them (the same answers), in time logarithmic in the text rather
// than linear in the unit: a hunk or file of a million lines is one value
// over a million runs, so its ends are found by galloping and bisecting
// over positions instead of walking its runs. That relies on what the
// rich-text builder guarantees: each value object of a unit's key covers
// one contiguous stretch (an equal value elsewhere is another object, and
// only an equal one right next to it joins the unit). Stretches without a
// value (headers, markers, gaps) are short and walked run by run. Positions
// are UTF-16 offsets.
class DiffTextUnits {
 public:
  enum class Unit { line, hunk, file };

  DiffTextUnits(const platform::AttributedString& text, Unit unit);

  // The unit holding `at`; none outside the text or where no unit is.
  std::optional<platform::TextRange> at(qsizetype at) const;
  // The unit before the one at `before` (or before `before` when it lies
  // in none); for lines also from the text's end.
  std::optional<platform::TextRange> previous(qsizetype before) const;
  // The unit after the one at `after` (or after `after`).
  std::optional<platform::TextRange> next(qsizetype after) const;

 private:
  // The stretch of equal values (or of no value) around `index`, within
  // [limitStart, limitEnd); `index` inside that limit and the text.
  platform::TextRange stretch(qsizetype index, qsizetype limitStart, qsizetype limitEnd) const;
  // Where the stretch of the very object found at `index` ends (starts),
  // not beyond `limit`.
  qsizetype objectEnd(qsizetype index, qsizetype limitEnd) const;
  qsizetype objectStart(qsizetype index, qsizetype limitStart) const;
  bool holds(qsizetype index, const platform::AttributeValue& value) const;

  const platform::AttributedString& m_text;
  platform::AttributeKey m_key;
  Unit m_unit;
};

}  // namespace vantry
