#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantry {

// The lines of two texts and, for each line, the number of its equivalence
// class: two lines share a class exactly when their bytes are equal, line
// terminator included. A line ends after its LF, or at the end of the text;
// class numbers are dense from 0 but carry no order. Each text is under
// 4 GiB.
class LineClasses {
 public:
  enum class Side { old, updated };
  static constexpr std::size_t kSideCount = 2;

  LineClasses(std::string_view oldText, std::string_view newText);

  std::int64_t lineCount(Side side) const { return std::int64_t(m_starts[index(side)].size()) - 1; }
  // Line `line` of a side with its terminator; a view into that side's text.
  std::string_view line(Side side, std::int64_t line) const {
    const std::vector<std::uint32_t>& starts = m_starts[index(side)];
    return m_texts[index(side)].substr(starts[size_t(line)], starts[size_t(line) + 1] - starts[size_t(line)]);
  }
  const std::vector<std::uint32_t>& classes(Side side) const { return m_classes[index(side)]; }
  std::uint32_t classCount() const { return m_classCount; }

 private:
  static constexpr std::size_t index(Side side) { return std::size_t(side); }
  void classify(const std::array<std::vector<std::uint64_t>, kSideCount>& hashes);

  std::array<std::string_view, kSideCount> m_texts;
  // Where each line starts, then the text's length.
  std::array<std::vector<std::uint32_t>, kSideCount> m_starts;
  std::array<std::vector<std::uint32_t>, kSideCount> m_classes;
  std::uint32_t m_classCount = 0;
};

}  // namespace vantry
