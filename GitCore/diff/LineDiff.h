#pragma once

#include "GitCore/diff/LineClasses.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantry {

// Which lines of two texts changed, by the classic O(ND) split with its
// discard and cost-limit heuristics, or by patience anchors (lines unique on
// both sides) with the classic split for stretches without any; then every
// group of changed lines is slid as far down as it goes and back up to meet
// a group of the other side. The result is the ordered list of changes;
// indices count lines from 0.
class LineDiff {
 public:
  struct Options {
    bool patience = false;
    // Without it the split gives up on an optimal path once it costs too
    // much and takes a good-enough one.
    bool minimal = false;
  };
  struct Change {
    std::int64_t oldStart = 0;
    std::int64_t newStart = 0;
    std::int64_t oldCount = 0;
    std::int64_t newCount = 0;
  };

  static std::vector<Change> changes(const LineClasses& lines, Options options);

 private:
  using Side = LineClasses::Side;
  static constexpr std::size_t kSideCount = LineClasses::kSideCount;

  LineDiff(const LineClasses& lines, Options options);
  void patience(std::int64_t oldStart, std::int64_t oldCount, std::int64_t newStart, std::int64_t newCount);
  void classic(std::int64_t oldStart, std::int64_t oldCount, std::int64_t newStart, std::int64_t newCount);
  void compareRecords(std::int64_t off1, std::int64_t lim1, std::int64_t off2, std::int64_t lim2,
                      bool needMinimal);
  void compact(Side side);
  std::vector<Change> script() const;

  bool changed(Side side, std::int64_t line) const { return m_changed[size_t(side)][size_t(line + 1)] != 0; }
  void mark(Side side, std::int64_t line, bool value = true) {
    m_changed[size_t(side)][size_t(line + 1)] = value ? 1 : 0;
  }
  std::uint32_t classOf(Side side, std::int64_t line) const { return m_lines.classes(side)[size_t(line)]; }

  const LineClasses& m_lines;
  const Options m_options;
  // One flag a line with a clear flag before the first and after the last.
  std::array<std::vector<char>, kSideCount> m_changed;
  // Per class, zero between uses: occurrences in the range at hand.
  std::array<std::vector<std::uint32_t>, kSideCount> m_counts;
  // Per class: the last new line of the range with it.
  std::vector<std::int64_t> m_newPosition;

  // The classic split's working state for one range: the kept lines'
  // classes and their line numbers, and the two diagonal vectors.
  std::array<std::vector<std::uint32_t>, kSideCount> m_kept;
  std::array<std::vector<std::int64_t>, kSideCount> m_keptLine;
  std::vector<std::int64_t> m_diagonals;
  std::int64_t* m_forward = nullptr;
  std::int64_t* m_backward = nullptr;
  std::int64_t m_maxCost = 0;
};

}  // namespace vantry
