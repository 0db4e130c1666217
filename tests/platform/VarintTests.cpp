#include "platform/Varint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <vector>

using platform::appendVarint;
using platform::readVarint;
using platform::unzigzag;
using platform::zigzag;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(std::uint64_t value) {
  Bytes bytes;
  appendVarint(bytes, value);
  return bytes;
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// Packed history rows and highlighted runs keep their numbers in this
// layout: these bytes are what they have always written.
TEST(Varint, NumbersTakeTheirExactBytes) {
  struct Case {
    std::uint64_t value;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {std::uint64_t(1) << 63, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {kMax, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encoded(c.value), c.bytes);
    const std::uint8_t* at = c.bytes.data();
    EXPECT_EQ(readVarint(at), c.value);
    EXPECT_EQ(at, c.bytes.data() + c.bytes.size());
  }
}

TEST(Varint, ZigzagKeepsSmallDifferencesSmallEitherWay) {
  struct Case {
    std::int64_t difference;
    std::uint64_t coded;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {-1, 1},
      {1, 2},
      {-2, 3},
      {2, 4},
      {std::numeric_limits<std::int64_t>::max(), kMax - 1},
      {std::numeric_limits<std::int64_t>::min(), kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    const auto modular = std::uint64_t(c.difference);
    EXPECT_EQ(zigzag(modular), c.coded);
    EXPECT_EQ(unzigzag(c.coded), modular);
  }
}

// Values of every width, one after the other as the packed forms write
// them: each takes a byte for every seven bits it needs, only its last
// without the top bit, and all read back in order to the end.
TEST(Varint, GeneratedValuesReadBackInOrder) {
  std::mt19937_64 random(20270102);
  std::vector<std::uint64_t> values;
  for (int width = 0; width <= 64; ++width) {
    for (int i = 0; i < 20; ++i) {
      const std::uint64_t value =
          width == 0 ? 0 : (random() >> (64 - width)) | (std::uint64_t(1) << (width - 1));
      values.push_back(value);
      values.push_back(zigzag(value));
    }
  }
  Bytes bytes;
  for (const std::uint64_t value : values) {
    const size_t before = bytes.size();
    appendVarint(bytes, value);
    const std::uint64_t expected = (std::max<std::uint64_t>(1, std::bit_width(value)) + 6) / 7;
    ASSERT_EQ(bytes.size() - before, expected) << value;
    for (size_t k = before; k + 1 < bytes.size(); ++k) ASSERT_GE(bytes[k], 0x80) << value;
    ASSERT_LT(bytes.back(), 0x80) << value;
  }
  const std::uint8_t* at = bytes.data();
  for (const std::uint64_t value : values) {
    ASSERT_EQ(readVarint(at), value);
    ASSERT_EQ(unzigzag(zigzag(value)), value);
  }
  EXPECT_EQ(at, bytes.data() + bytes.size());

  // The history rows keep theirs in a deque: the same bytes, read back
  // through its iterators.
  std::deque<std::uint8_t> rows;
  for (const std::uint64_t value : values) appendVarint(rows, value);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), bytes.begin(), bytes.end()));
  auto next = rows.cbegin();
  for (const std::uint64_t value : values) ASSERT_EQ(readVarint(next), value);
  EXPECT_EQ(next, rows.cend());
}
