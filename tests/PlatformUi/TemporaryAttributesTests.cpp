#include "platform/ui/text/LayoutCache.h"
#include "platform/ui/text/TemporaryAttributes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::AttributeKey;
using platform::AttributeValue;
using platform::TextRange;
using platform::ui::LayoutCache;
using platform::ui::ParagraphLayout;
using platform::ui::TemporaryAttributes;

namespace {

std::vector<TextRange> rangesOf(const TemporaryAttributes& attributes) {
  std::vector<TextRange> ranges;
  for (const auto& span : attributes.spans(TextRange{0, 1000})) ranges.push_back(span.range);
  return ranges;
}

TEST(TemporaryAttributes, AddingReplacesTheKeyOverTheRangeOnly) {
  const AttributeKey key(QStringLiteral("temporary"));
  const AttributeKey other(QStringLiteral("other"));
  TemporaryAttributes attributes;
  attributes.add(key, AttributeValue::make(1), TextRange{0, 10});
  attributes.add(other, AttributeValue::make(2), TextRange{2, 2});
  attributes.add(key, AttributeValue::make(3), TextRange{4, 2});
  EXPECT_EQ(rangesOf(attributes), (std::vector<TextRange>{{0, 4}, {2, 2}, {4, 2}, {6, 4}}));
  attributes.remove(key, TextRange{0, 100});
  EXPECT_EQ(rangesOf(attributes), (std::vector<TextRange>{{2, 2}}));
}

TEST(TemporaryAttributes, SpansFollowEdits) {
  struct Case {
    const char* name;
    TextRange range;  // in the new text
    qsizetype delta;
    std::vector<TextRange> expected;
  };
  // One span over [10, 20) before each edit.
  const std::vector<Case> cases = {
      {"insertion before", {2, 3}, 3, {{13, 10}}},
      {"insertion inside splits", {12, 2}, 2, {{10, 2}, {14, 8}}},
      {"insertion after", {25, 1}, 1, {{10, 10}}},
      {"deletion over the start", {8, 0}, -4, {{8, 8}}},
      {"deletion over the end", {18, 0}, -4, {{10, 8}}},
      {"replacement of all of it", {5, 3}, -17, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryAttributes attributes;
    attributes.add(AttributeKey(QStringLiteral("temporary")), AttributeValue::make(1), TextRange{10, 10});
    attributes.followEdit(c.range, c.delta);
    EXPECT_EQ(rangesOf(attributes), c.expected);
  }
}

TEST(LayoutCache, DropsTheLeastRecentAndRenumbersAfterEdits) {
  LayoutCache cache(3);
  const auto layout = [] {
    return std::make_unique<ParagraphLayout>(QStringLiteral("x"), nullptr, nullptr,
                                             platform::ui::LayoutSettings{});
  };
  ParagraphLayout* first = cache.insert(1, layout());
  cache.insert(2, layout());
  cache.insert(3, layout());
  EXPECT_EQ(cache.find(1), first);
  cache.insert(4, layout());  // 2 is the least recent now
  EXPECT_EQ(cache.find(2), nullptr);
  EXPECT_EQ(cache.size(), 3);
  // Paragraph 3 was replaced by two; 4 becomes 5.
  cache.followEdit(3, 1, 2);
  EXPECT_EQ(cache.find(3), nullptr);
  EXPECT_NE(cache.find(5), nullptr);
  EXPECT_EQ(cache.find(1), first);
}

// Layouts at paragraphs 2, 5 and 8 (2 the least recent) after an edit: where
// each one is then, or none when the edit took its paragraph. The least
// recent still goes first when the cache is full.
TEST(LayoutCache, EditsDropWhatTheyReplacedAndRenumberWhatFollows) {
  struct Case {
    qsizetype first, removed, inserted;
    std::vector<std::optional<qsizetype>> expected;  // of 2, 5, 8
  };
  const std::vector<Case> cases = {
      {10, 1, 5, {2, 5, 8}},                       // past every layout
      {5, 1, 1, {2, std::nullopt, 8}},             // one line rewritten
      {3, 0, 2, {2, 7, 10}},                       // lines inserted between
      {5, 4, 1, {2, std::nullopt, std::nullopt}},  // a stretch replaced
      {0, 0, 1, {3, 6, 9}},                        // a line before all
      {2, 1, 0, {std::nullopt, 4, 7}},             // the first one deleted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.removed << " " << c.inserted);
    LayoutCache cache(4);
    std::vector<ParagraphLayout*> layouts;
    for (const qsizetype paragraph : {2, 5, 8})
      layouts.push_back(
          cache.insert(paragraph, std::make_unique<ParagraphLayout>(QStringLiteral("x"), nullptr, nullptr,
                                                                    platform::ui::LayoutSettings{})));
    cache.followEdit(c.first, c.removed, c.inserted);
    std::optional<qsizetype> oldest;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      if (c.expected[i]) {
        EXPECT_EQ(cache.find(*c.expected[i]), layouts[i]);
        if (!oldest) oldest = c.expected[i];
      }
    }
    // find() made them recent in that order: filled past its capacity, the
    // cache lets the first kept one go.
    const qsizetype kept = cache.size();
    for (qsizetype paragraph = 100; paragraph < 100 + (4 - kept) + 1; ++paragraph)
      cache.insert(paragraph, std::make_unique<ParagraphLayout>(QStringLiteral("x"), nullptr, nullptr,
                                                                platform::ui::LayoutSettings{}));
    EXPECT_EQ(cache.size(), 4);
    if (oldest) {
      EXPECT_EQ(cache.find(*oldest), nullptr);
    }
  }
}

}  // namespace
