/*
 * Splits one side's delta records into runs with a single forward pass over the vector. next()
 * pulls records through take(), which hands out a put-back record before it reads on, so the first
 * record of the next run is seen but not lost. A conflict start marker switches to
 * conflictBlock(), which reads both halves at once and parks the second for the following call.
 */
#include "Keel2Core/compare/RawLineRunIterator.h"

#include <utility>

namespace vantry {

using LineType = RawDeltaLine::LineType;

RawLineRunIterator::RawLineRunIterator(std::vector<RawDeltaLine> lines, bool isNewSide)
    : m_lines(std::move(lines)), m_isNewSide(isNewSide) {}

std::optional<RawDeltaLine> RawLineRunIterator::take() {
  if (m_peeked) return std::exchange(m_peeked, std::nullopt);
  if (m_position >= m_lines.size()) return std::nullopt;
  return m_lines[m_position++];
}

std::optional<std::vector<RawDeltaLine>> RawLineRunIterator::next() {
  if (m_pending) return std::exchange(m_pending, std::nullopt);
  const std::optional<RawDeltaLine> current = take();
  if (!current) return std::nullopt;
  if (current->type == LineType::conflictStart) return conflictBlock();
  if (current->lineNumber <= 0) {
    while (auto following = take()) {
      if (following->type != current->type) {
        m_peeked = following;
        break;
      }
    }
    // Such a run shrinks to its first record: three records of one type numbered -1 come back as a
    // single one.
    return std::vector<RawDeltaLine>{*current};
  }
  std::vector<RawDeltaLine> run{*current};
  while (auto following = take()) {
    if (following->type != current->type) {
      m_peeked = following;
      break;
    }
    if (following->lineNumber > 0) run.push_back(*following);
  }
  return run;
}

std::vector<RawDeltaLine> RawLineRunIterator::conflictBlock() {
  std::vector<RawDeltaLine> first;
  std::vector<RawDeltaLine> second;
  const auto readHalf = [this](std::vector<RawDeltaLine>& half, LineType until, bool ownSide) {
    while (auto line = take()) {
      if (line->type == until) return;
      // Lines numbered below zero are dropped only from the other side's half; the own half keeps
      // them.
      if (!ownSide && line->lineNumber < 0) continue;
      const LineType type = ownSide ? LineType::conflictContent : LineType::context;
      half.push_back({type, line->lineNumber, false});
    }
  };
  // The old side owns the first half of a block, the new side the second.
  readHalf(first, LineType::conflictDivider, !m_isNewSide);
  readHalf(second, LineType::conflictEnd, m_isNewSide);
  // An empty own half still yields one record, while an empty foreign half yields no run.
  const RawDeltaLine filler{LineType::conflictContent, -1, true};
  if (m_isNewSide) {
    if (second.empty()) second.push_back(filler);
    if (first.empty()) return second;
  } else {
    if (first.empty()) first.push_back(filler);
    if (second.empty()) return first;
  }
  m_pending = std::move(second);
  return first;
}

}  // namespace vantry
