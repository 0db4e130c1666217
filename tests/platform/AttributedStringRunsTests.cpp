#include "platform/AttributedString.h"
#include "platform/AttributedStringRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using platform::AttributedString;
using platform::AttributedStringRuns;
using platform::AttributeKey;
using platform::Attributes;
using platform::AttributeValue;
using platform::TextRange;

namespace {

struct Slot {
  std::int32_t start = 0;
  std::uint32_t set = 0;
};

void expectSlots(const AttributedStringRuns& runs, const std::vector<Slot>& model) {
  ASSERT_EQ(runs.size(), model.size());
  for (std::size_t slot = 0; slot < model.size(); ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(runs.start(slot), model[slot].start);
    ASSERT_EQ(runs.set(slot), model[slot].set);
  }
}

// A start or set of a width picked at random, so that a list of them
// crosses every width, both signs for starts.
std::int32_t anyStart(std::mt19937& random) {
  static constexpr std::int32_t kBounds[] = {0x7f, 0x7fff, 0x7fffff, INT32_MAX};
  const std::int32_t bound = kBounds[random() % 4];
  const std::int32_t magnitude = std::int32_t(random() % (std::uint32_t(bound) + 1));
  return random() % 2 ? magnitude : -magnitude - 1;
}

std::uint32_t anySet(std::mt19937& random) {
  static constexpr std::uint32_t kBounds[] = {0xff, 0xffff, 0xffffff, UINT32_MAX};
  const std::uint32_t bound = kBounds[random() % 4];
  return bound == UINT32_MAX ? std::uint32_t(random()) : std::uint32_t(random() % (bound + 1));
}

}  // namespace

// Over generated writes (fixed seed): each slot answers what was last
// written to it, zero before that, however often a field widened, and
// copies between lists of other widths keep the values.
TEST(AttributedStringRuns, SlotsKeepWhatWasWrittenAcrossEveryWidth) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Small values first in most rounds, so that the fields widen as they go.
    const std::size_t size = random() % 300;
    AttributedStringRuns runs(size);
    std::vector<Slot> model(size);
    expectSlots(runs, model);
    for (int write = 0; write < 200 && size > 0; ++write) {
      const std::size_t slot = random() % size;
      const bool small = write < 100 && round % 4 != 0;
      const Slot value = small ? Slot{std::int32_t(random() % 256) - 128, std::uint32_t(random() % 256)}
                               : Slot{anyStart(random), anySet(random)};
      runs.put(slot, value.start, value.set);
      model[slot] = value;
    }
    expectSlots(runs, model);
    if (::testing::Test::HasFatalFailure()) return;

    // Pushed at the end, past the room made at first.
    for (int push = 0; push < 50; ++push) {
      const Slot value{anyStart(random), anySet(random)};
      runs.push_back(value.start, value.set);
      model.push_back(value);
    }
    expectSlots(runs, model);
    if (::testing::Test::HasFatalFailure()) return;

    // Into a list of narrower fields and into one of the same, at an offset.
    const std::size_t offset = random() % 10;
    AttributedStringRuns narrow(model.size() + offset);
    AttributedStringRuns same(model.size() + offset, &runs);
    EXPECT_EQ(same.slotBytes(), runs.slotBytes());
    runs.copyTo(0, model.size(), narrow, offset);
    runs.copyTo(0, model.size(), same, offset);
    std::vector<Slot> shifted(offset);
    shifted.insert(shifted.end(), model.begin(), model.end());
    expectSlots(narrow, shifted);
    expectSlots(same, shifted);
    if (::testing::Test::HasFatalFailure()) return;

    AttributedStringRuns moved = std::move(runs);
    expectSlots(moved, model);
    EXPECT_TRUE(runs.empty());
  }
}

TEST(AttributedStringRuns, FieldsAreAsNarrowAsTheirValues) {
  struct Case {
    const char* name;
    std::int32_t start;
    std::uint32_t set;
    std::size_t bytes;
  };
  const std::vector<Case> cases = {
      {"zero", 0, 0, 2},
      {"one byte each, at their limits", -128, 255, 2},
      {"a start past one byte below zero", -129, 0, 3},
      {"a start of a text under eight million characters", -8'388'608, 1, 4},
      {"a start beyond it", 8'388'608, 1, 5},
      {"sets of a text of many maps", 0, 65'536, 4},
      {"the widest of both", INT32_MIN, UINT32_MAX, 8},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    AttributedStringRuns runs(3);
    runs.put(1, each.start, each.set);
    EXPECT_EQ(runs.slotBytes(), each.bytes);
    EXPECT_EQ(runs.start(1), each.start);
    EXPECT_EQ(runs.set(1), each.set);
    EXPECT_EQ(runs.start(0), 0);
    EXPECT_EQ(runs.set(2), 0u);
  }
  // Made for a reach and a number of sets: wide enough ahead.
  EXPECT_EQ(AttributedStringRuns(4, nullptr, 3'000'000, 70'000).slotBytes(), 6u);
}

TEST(AttributedStringRuns, UpperBoundFindsTheFirstLaterStart) {
  AttributedStringRuns runs;
  const std::vector<std::int32_t> starts = {-70'000, -5, 0, 0, 3, 40'000, 9'000'000};
  for (const std::int32_t start : starts) runs.push_back(start, 0);
  struct Case {
    qsizetype value;
    std::size_t first;
    std::size_t last;
    std::size_t found;
  };
  const std::vector<Case> cases = {
      {-80'000, 0, 7, 0}, {-70'000, 0, 7, 1},   {-1, 0, 7, 2}, {0, 0, 7, 4},  {2, 0, 7, 4},
      {39'999, 0, 7, 5},  {9'000'000, 0, 7, 7}, {0, 2, 4, 4},  {-5, 2, 4, 2}, {5, 3, 3, 3},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.value);
    EXPECT_EQ(runs.upperBound(each.first, each.last, each.value), each.found);
  }
}

// A text long enough that its run starts take four bytes and with enough
// distinct maps that their indexes take three, edited at both ends and in
// the middle (the run gap moving past the runs that widened).
TEST(AttributedString, ALongTextOfManyMapsKeepsItsRunsAsItsFieldsWiden) {
  const AttributeKey key(QStringLiteral("test.widening"));
  constexpr qsizetype kLength = 9'000'000;
  constexpr int kMaps = 70'000;
  AttributedString string(QString(kLength, QLatin1Char('x')));
  // One run a map, spread over the text, each value an object of its own.
  std::vector<std::pair<TextRange, AttributeValue>> values;
  constexpr qsizetype kStep = kLength / kMaps;
  for (int map = 0; map < kMaps; ++map) {
    values.emplace_back(TextRange{map * kStep, kStep / 2}, AttributeValue::make(map));
  }
  string.addAttribute(key, values);
  const auto expectMaps = [&](qsizetype shiftFrom, qsizetype shift) {
    // From the second map: the first takes in what is typed inside it.
    for (int map = 1; map < kMaps; map += 997) {
      SCOPED_TRACE(map);
      const qsizetype location = map * kStep + (map * kStep >= shiftFrom ? shift : 0);
      TextRange range;
      const auto value = string.attribute(key, location + 1, &range).as<int>();
      ASSERT_TRUE(value);
      EXPECT_EQ(*value, map);
      EXPECT_EQ(range, (TextRange{location, kStep / 2}));
      EXPECT_FALSE(string.attribute(key, location + kStep / 2));
    }
  };
  expectMaps(kLength, 0);
  // Inserting near the start moves the gap over almost every run.
  string.replaceCharacters(TextRange{1, 0}, QStringLiteral("ab"));
  expectMaps(1, 2);
  string.replaceCharacters(TextRange{string.length() - 1, 1}, QString());
  string.replaceCharacters(TextRange{kLength / 2 + 1, 0}, QStringLiteral("c"));
  const AttributedString copy = string;
  EXPECT_TRUE(copy == string);
  EXPECT_EQ(string.length(), kLength + 2);
}
