/*
 * Finds the extent of a diff line, hunk or file by reading one attribute key at chosen positions
 * of a text. The public lookups screen the position and then call stretch(), which widens from an
 * index by whole value objects through objectEnd() and objectStart(). The text is held by
 * reference, so it must outlive the object.
 */
#include "GitKit/diffview/DiffTextUnits.h"

#include "GitKit/difftext/DiffTextAttributes.h"

namespace vantry {

namespace {

using platform::AttributeValue;
using platform::TextRange;

platform::AttributeKey keyOf(DiffTextUnits::Unit unit) {
  switch (unit) {
    case DiffTextUnits::Unit::line:
      return diffLineAttribute();
    case DiffTextUnits::Unit::hunk:
      return diffHunkAttribute();
    case DiffTextUnits::Unit::file:
      return deltaAttribute();
  }
  return diffLineAttribute();
}

}  // namespace

DiffTextUnits::DiffTextUnits(const platform::AttributedString& text, Unit unit)
    : m_text(text), m_key(keyOf(unit)), m_unit(unit) {}

bool DiffTextUnits::holds(qsizetype index, const AttributeValue& value) const {
  return m_text.attribute(m_key, index).isSameObject(value);
}

// The first probe is the character just past the run. With runs of one character and `end` at 11,
// the probes go to 11, 13, 17 and 25. Text skipped between two hits counts as held, because an
// object covers one contiguous stretch.
qsizetype DiffTextUnits::objectEnd(qsizetype index, qsizetype limitEnd) const {
  TextRange run;
  const AttributeValue value = m_text.attribute(m_key, index, &run);
  // [.., end) holds the object; `bad` does not (or is the limit). Gallop
  // by doubling steps, then bisect.
  qsizetype end = run.end();
  qsizetype bad = limitEnd;
  for (qsizetype step = 1; end < bad; step *= 2) {
    const qsizetype probe = std::min(end - 1 + step, bad - 1);
    if (!holds(probe, value)) {
      bad = probe;
      break;
    }
    m_text.attribute(m_key, probe, &run);
    end = run.end();
  }
  // `middle` lies in [end, bad), so each turn raises `end` past it or lowers `bad` to it.
  while (end < bad) {
    const qsizetype middle = end + (bad - end) / 2;
    if (holds(middle, value)) {
      m_text.attribute(m_key, middle, &run);
      end = run.end();
    } else {
      bad = middle;
    }
  }
  return std::min(end, limitEnd);
}

qsizetype DiffTextUnits::objectStart(qsizetype index, qsizetype limitStart) const {
  TextRange run;
  const AttributeValue value = m_text.attribute(m_key, index, &run);
  qsizetype start = run.location;
  // One before the limit, so possibly -1; it is not read, as the probes stay at bad + 1 or above.
  qsizetype bad = limitStart - 1;
  for (qsizetype step = 1; start > bad + 1; step *= 2) {
    const qsizetype probe = std::max(start - step, bad + 1);
    if (!holds(probe, value)) {
      bad = probe;
      break;
    }
    m_text.attribute(m_key, probe, &run);
    start = run.location;
  }
  while (start > bad + 1) {
    const qsizetype middle = bad + 1 + (start - bad - 1) / 2;
    if (holds(middle, value)) {
      m_text.attribute(m_key, middle, &run);
      start = run.location;
    } else {
      bad = middle;
    }
  }
  return std::max(start, limitStart);
}

TextRange DiffTextUnits::stretch(qsizetype index, qsizetype limitStart, qsizetype limitEnd) const {
  TextRange run;
  const AttributeValue value = m_text.attribute(m_key, index);
  // There is no object to gallop over here, so the text's own run search answers, clipped to the
  // limits.
  if (value.isNull()) {
    m_text.attribute(m_key, index, &run, TextRange{limitStart, limitEnd - limitStart});
    return run;
  }
  // Neighbouring objects equal to this one belong to the stretch too.
  qsizetype end = objectEnd(index, limitEnd);
  while (end < limitEnd && m_text.attribute(m_key, end).isEqual(value)) end = objectEnd(end, limitEnd);
  qsizetype start = objectStart(index, limitStart);
  while (start > limitStart && m_text.attribute(m_key, start - 1).isEqual(value))
    start = objectStart(start - 1, limitStart);
  return TextRange{start, end - start};
}

std::optional<TextRange> DiffTextUnits::at(qsizetype at) const {
  if (at < 0 || at >= m_text.length() || m_text.attribute(m_key, at).isNull()) return std::nullopt;
  return stretch(at, 0, m_text.length());
}

std::optional<TextRange> DiffTextUnits::previous(qsizetype before) const {
  // For lines the position just past the last character counts too; at() finds nothing there and
  // the walk starts from the text's end.
  const qsizetype bound = m_unit == Unit::line ? m_text.length() : m_text.length() - 1;
  if (before < 0 || before > bound) return std::nullopt;
  const std::optional<TextRange> current = at(before);
  qsizetype start = current ? current->location : before;
  while (start > 0) {
    // With `start` as the upper limit, the stretch found ends there, so `start` falls at each turn
    // and the loop ends.
    const TextRange found = stretch(start - 1, 0, start);
    if (!m_text.attribute(m_key, start - 1).isNull()) return found;
    start = found.location;
  }
  return std::nullopt;
}

std::optional<TextRange> DiffTextUnits::next(qsizetype after) const {
  const qsizetype length = m_text.length();
  if (after < 0 || after >= length) return std::nullopt;
  const std::optional<TextRange> current = at(after);
  // Inside a unit the search begins at its end; elsewhere stretches without a value are skipped
  // one by one.
  qsizetype position = current ? current->end() : after;
  while (position < length) {
    const TextRange found = stretch(position, position, length);
    if (!m_text.attribute(m_key, position).isNull()) return found;
    position = found.end();
  }
  return std::nullopt;
}

}  // namespace vantry
