#include "platform/ui/text/LayoutCache.h"
#include "platform/ui/text/TemporaryAttributes.h"

#include <gtest/gtest.h>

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

}  // namespace
