#include "GitKit/difftext/DeltaRangeCache.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using platform::AttributedString;
using platform::TextRange;
using platform::ui::TextStorage;
using vantry::test::S;

namespace vantry {
namespace {

CookedDelta cooked(const QString& path, const QByteArray& newText = "new\n") {
  const Delta delta = test::bufferDelta("old\n", newText, path);
  return {delta, test::built(delta)};
}

// A storage showing a, b and c, put there by the update edits.
class DeltaRangeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeltaRangeCache filling;
    applyUpdateAction(storage, {DiffTextUpdateAction::Insert{a, std::nullopt}}, filling);
    applyUpdateAction(storage, {DiffTextUpdateAction::Insert{b, a.delta}}, filling);
    applyUpdateAction(storage, {DiffTextUpdateAction::Insert{c, b.delta}}, filling);
    const qsizetype length = test::textOf(a.richText).length();
    rangeA = {0, length};
    rangeB = {length + 1, test::textOf(b.richText).length()};
    rangeC = {rangeB.end() + 1, test::textOf(c.richText).length()};
    ASSERT_EQ(rangeC.end(), storage.length());
  }

  const CookedDelta a = cooked(S("a")), b = cooked(S("b")), c = cooked(S("c"));
  TextStorage storage;
  TextRange rangeA, rangeB, rangeC;
  DeltaRangeCache cache;
};

TEST_F(DeltaRangeCacheTest, RecordingADeltaAgainForgetsEveryRangeRecordedAfterIt) {
  cache.setDeltaRange(a.delta, rangeA);
  cache.setDeltaRange(b.delta, rangeB);
  cache.setDeltaRange(c.delta, rangeC);
  cache.setDeltaRange(b.delta, TextRange{7, 3});
  EXPECT_EQ(cache.recordedRange(a.delta), rangeA);
  EXPECT_EQ(cache.recordedRange(b.delta), (TextRange{7, 3}));
  EXPECT_EQ(cache.recordedRange(c.delta), std::nullopt);

  // Forgetting a delta still counts as recording it: its place in the order
  // is where the next re-recording cuts.
  cache.removeAll();
  cache.setDeltaRange(a.delta, rangeA);
  cache.setDeltaRange(b.delta, std::nullopt);
  cache.setDeltaRange(c.delta, rangeC);
  cache.setDeltaRange(b.delta, rangeB);  // b held no range: nothing is cut
  EXPECT_EQ(cache.recordedRange(c.delta), rangeC);
  cache.setDeltaRange(b.delta, rangeB);  // cuts at b's first place, before c
  EXPECT_EQ(cache.recordedRange(a.delta), rangeA);
  EXPECT_EQ(cache.recordedRange(c.delta), std::nullopt);
}

TEST_F(DeltaRangeCacheTest, ALookUpChecksTheRecordedRangeAgainstTheText) {
  struct Case {
    const char* name;
    std::optional<TextRange> recorded;  // for the looked-up delta
    const CookedDelta* delta;
    std::optional<TextRange> expected;
  };
  const CookedDelta absent = cooked(S("absent"));
  const std::vector<Case> cases = {
      {"a right range is used", rangeA, &a, rangeA},
      {"nothing recorded: searched", std::nullopt, &b, rangeB},
      {"a range inside another delta's text: searched", rangeA, &b, rangeB},
      {"a range past the text: searched", TextRange{storage.length() + 5, 2}, &b, rangeB},
      {"a range that is part of the run: widened", TextRange{rangeB.location, 3}, &b, rangeB},
      {"a range reaching the end of the text that is still the whole run: used", rangeC, &c, rangeC},
      {"a range reaching the end of the text that is part of a longer run: searched",
       TextRange{rangeC.location + 2, rangeC.length - 2}, &c, rangeC},
      {"a delta whose file is not shown", rangeA, &absent, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    cache.removeAll();
    cache.setDeltaRange(test.delta->delta, test.recorded);
    EXPECT_EQ(cache.deltaRange(test.delta->delta, storage.attributedString()), test.expected);
    EXPECT_EQ(cache.recordedRange(test.delta->delta), test.expected);
  }
}

TEST_F(DeltaRangeCacheTest, AnUntrustedRangeIsRecordedAgainAndCutsTheLaterOnes) {
  // Part of c's run, up to the end of the text: its look-up searches and
  // records the whole run again, which forgets b, recorded after it.
  cache.setDeltaRange(c.delta, TextRange{rangeC.location + 1, rangeC.length - 1});
  cache.setDeltaRange(b.delta, rangeB);
  EXPECT_EQ(cache.deltaRange(c.delta, storage.attributedString()), rangeC);
  EXPECT_EQ(cache.recordedRange(b.delta), std::nullopt);

  // A trusted range is not recorded again: a's look-up keeps b.
  cache.setDeltaRange(a.delta, rangeA);
  cache.setDeltaRange(b.delta, rangeB);
  EXPECT_EQ(cache.deltaRange(a.delta, storage.attributedString()), rangeA);
  EXPECT_EQ(cache.recordedRange(b.delta), rangeB);
}

TEST_F(DeltaRangeCacheTest, TheSearchFindsAnyVersionOfTheFileByItsPaths) {
  const CookedDelta newerB = cooked(S("b"), "newer\n");
  ASSERT_FALSE(newerB.delta == b.delta);
  EXPECT_EQ(searchDeltaRange(newerB.delta, storage.attributedString()), rangeB);
  EXPECT_EQ(cache.deltaRange(newerB.delta, storage.attributedString()), rangeB);
  // The recorded range is checked by full equality, so b's own range does
  // not serve the newer version without a search, and the search still
  // answers it.
  cache.setDeltaRange(newerB.delta, rangeB);
  EXPECT_EQ(cache.deltaRange(newerB.delta, storage.attributedString()), rangeB);
  EXPECT_EQ(searchDeltaRange(b.delta, TextStorage().attributedString()), std::nullopt);
}

// What a look-up with `recorded` answers when it reads the delta's whole run
// around the recorded start, walking the runs, and else searches.
std::optional<TextRange> walkedRange(const Delta& delta, TextRange recorded, const AttributedString& text) {
  if (recorded.location >= 0 && recorded.end() <= text.length() && recorded.location < text.length()) {
    TextRange run;
    const auto value =
        text.attribute(deltaAndHeaderAttribute(), recorded.location, &run, {0, text.length()}).as<Delta>();
    if (value && *value == delta && (recorded.end() < text.length() || run == recorded)) return run;
  }
  return searchDeltaRange(delta, text);
}

// Texts made by random update edits, each delta looked up with ranges that
// are right, part of its run, shifted, over its neighbours or past the text.
TEST(DeltaRangeCacheGeneratedTest, ALookUpAnswersAsAWalkOverTheRunsDoes) {
  std::mt19937 random(20261231);
  const auto pick = [&](qsizetype count) {
    return std::uniform_int_distribution<qsizetype>(0, count - 1)(random);
  };
  const auto lines = [&] {
    QByteArray text;
    for (qsizetype i = 0, count = 1 + pick(5); i < count; ++i)
      text += "line " + QByteArray::number(pick(100)) + "\n";
    return text;
  };
  TextStorage storage;
  DeltaRangeCache filling;
  std::vector<CookedDelta> shown;
  const CookedDelta absent = cooked(S("absent"));
  for (int step = 0; step < 80; ++step) {
    const qsizetype kind = pick(4);
    if (shown.empty() || kind <= 1) {
      const CookedDelta fresh = cooked(S("d%1").arg(step), lines());
      const qsizetype at = pick(qsizetype(shown.size()) + 1);  // 0: the front
      const std::optional<Delta> after = at == 0 ? std::nullopt : std::optional(shown[size_t(at - 1)].delta);
      applyUpdateAction(storage, {DiffTextUpdateAction::Insert{fresh, after}}, filling);
      shown.insert(shown.begin() + at, fresh);
    } else if (kind == 2) {
      const qsizetype at = pick(qsizetype(shown.size()));
      applyUpdateAction(storage, {DiffTextUpdateAction::Delete{shown[size_t(at)].delta}}, filling);
      shown.erase(shown.begin() + at);
    } else {
      CookedDelta& old = shown[size_t(pick(qsizetype(shown.size())))];
      const CookedDelta replacement = cooked(old.delta.newFile->path, lines() + "more\n");
      applyUpdateAction(storage, {DiffTextUpdateAction::Replace{old.delta, replacement}}, filling);
      old = replacement;
    }
    if (shown.empty()) continue;
    const AttributedString& text = storage.attributedString();
    std::vector<TextRange> runs;
    for (const CookedDelta& each : shown) runs.push_back(*searchDeltaRange(each.delta, text));
    // A few deltas a step, each with ranges about its own run, its
    // neighbours' and two others'; and a delta the text does not show.
    std::vector<std::pair<const CookedDelta*, qsizetype>> looked;
    for (int i = 0; i < 3; ++i) {
      const qsizetype at = pick(qsizetype(shown.size()));
      looked.emplace_back(&shown[size_t(at)], at);
    }
    looked.emplace_back(&absent, pick(qsizetype(shown.size())));
    for (const auto& [delta, at] : looked) {
      std::vector<TextRange> recorded;
      for (const qsizetype near :
           {at - 1, at, at + 1, pick(qsizetype(runs.size())), pick(qsizetype(runs.size()))}) {
        if (near < 0 || near >= qsizetype(runs.size())) continue;
        const TextRange run = runs[size_t(near)];
        for (const qsizetype shift : {-3, -1, 0, 1, 2}) {
          recorded.push_back({run.location + shift, run.length});
          recorded.push_back({run.location + shift, run.length - 2});
          recorded.push_back({run.location + shift, run.length + 1});
          recorded.push_back({run.location + shift, text.length() - run.location - shift});
        }
        recorded.push_back({run.location + pick(run.length), 1 + pick(run.length)});
      }
      recorded.push_back({text.length(), 1});
      for (const TextRange range : recorded) {
        if (range.length <= 0) continue;
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << delta->delta.newFile->path.toStdString()
                                        << " at " << range.location << "+" << range.length);
        DeltaRangeCache cache;
        cache.setDeltaRange(delta->delta, range);
        const std::optional<TextRange> expected = walkedRange(delta->delta, range, text);
        ASSERT_EQ(cache.deltaRange(delta->delta, text), expected);
        ASSERT_EQ(cache.recordedRange(delta->delta), expected);
      }
    }
  }
}

}  // namespace
}  // namespace vantry
