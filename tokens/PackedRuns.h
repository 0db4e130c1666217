#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantry {

// Highlighted runs kept in as few bytes as a lexer's runs allow, for a
// result held between the lexer and the connection or between the
// connection and the text: a large file's runs number in the millions.
//
// A run is its start's distance from the previous run's end, its length
// and its kind's index (numbers modulo 2^64, as the runs' signed numbers
// wrap). A lexer's runs mostly lie side by side or a space apart, are a
// few characters long and are of a handful of kinds, so each is mostly one
// byte: two bits of distance (0 to 2), three of length (1 to 7) and three
// of kind (0 to 6). A field at its escape value (3, 0 and 7) is given
// after the byte instead, as a varint, distance and length zigzag-coded.
class PackedRuns {
 public:
  void reserve(std::size_t runs) { m_bytes.reserve(m_bytes.size() + runs * kReservedBytesPerRun); }
  void append(std::uint64_t start, std::uint64_t length, std::uint64_t kind);
  void shrinkToFit() { m_bytes.shrink_to_fit(); }

  // Reads the runs in the order they were appended; valid while the runs
  // live and take no more.
  class Reader {
   public:
    explicit Reader(const PackedRuns& runs) : m_at(runs.m_bytes.data()) {}
    // The next run; the caller knows how many there are.
    void next(std::uint64_t& start, std::uint64_t& length, std::uint64_t& kind);

   private:
    const std::uint8_t* m_at;
    std::uint64_t m_lastEnd = 0;
  };

 private:
  // Room made for a run ahead: most take one byte, a few up to a dozen.
  static constexpr std::size_t kReservedBytesPerRun = 2;

  std::vector<std::uint8_t> m_bytes;
  std::uint64_t m_lastEnd = 0;
};

}  // namespace vantry
