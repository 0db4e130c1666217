#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using vantry::test::S;

namespace vantry {
namespace {

const IsCancelled kNever = [] { return false; };

// Whether two texts are one built value (their copies share the store).
bool same(const std::optional<DeltaRichText>& a, const std::optional<DeltaRichText>& b) {
  return a && b && &a->attributedStringStore() == &b->attributedStringStore();
}

class DeltaRichTextManagerTest : public ::testing::Test {
 protected:
  // Builds `delta`'s text and counts the builds.
  DeltaRichTextManager::Build counting(const Delta& delta) {
    return [this, delta](const IsCancelled& isCancelled) {
      ++builds;
      return DeltaRichTextBuilder(delta).build(isCancelled);
    };
  }

  DeltaRichTextManager manager{std::weak_ptr<RepositoryController>()};
  int builds = 0;
};

TEST_F(DeltaRichTextManagerTest, BuildsAnUnchangedDeltaOnce) {
  const Delta delta = test::bufferDelta("a\n", "b\n");
  const auto first = manager.richText(delta, kNever, counting(delta));
  const auto second = manager.richText(delta, kNever, counting(delta));
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(same(first, second));
  EXPECT_EQ(manager.cache().totalCost(), first->length());
  EXPECT_TRUE(same(manager.richText(delta, kNever), first));

  // Same path, other content: other object ids, so another key.
  const Delta changed = test::bufferDelta("a\n", "c\n");
  EXPECT_FALSE(same(manager.richText(changed, kNever, counting(changed)), first));
  EXPECT_EQ(builds, 2);
}

TEST_F(DeltaRichTextManagerTest, NeverKeepsATruncatedDeltasText) {
  Delta truncated = test::pathDelta(S("t.txt"), S("t.txt"), DeltaType::modified);
  truncated.setTruncated(true);
  const auto first = manager.richText(truncated, kNever);
  const auto second = manager.richText(truncated, kNever);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(same(first, second));
  EXPECT_FALSE(manager.cachedRichTexts({truncated}));

  Delta full = truncated;
  full.setTruncated(false);
  EXPECT_TRUE(same(manager.richText(full, kNever), manager.richText(full, kNever)));
  EXPECT_TRUE(manager.cachedRichTexts({full}));
}

TEST_F(DeltaRichTextManagerTest, ACancelledBuildStoresNothing) {
  const Delta delta = test::bufferDelta("a\n", "b\n");
  EXPECT_FALSE(manager.richText(
      delta, [] { return true; }, counting(delta)));
  EXPECT_FALSE(manager.cachedRichTexts({delta}));
  EXPECT_TRUE(manager.richText(delta, kNever, counting(delta)));
  EXPECT_EQ(builds, 2);
}

TEST_F(DeltaRichTextManagerTest, AnswersAListOnlyWhenAllOfItIsCached) {
  const Delta a = test::bufferDelta("a\n", "b\n", S("a.txt"));
  const Delta b = test::bufferDelta("a\n", "b\n", S("b.txt"));
  const Delta missing = test::bufferDelta("a\n", "b\n", S("c.txt"));
  const auto textA = manager.richText(a, kNever);
  const auto textB = manager.richText(b, kNever);
  const auto both = manager.cachedRichTexts({b, a});
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_TRUE(same((*both)[0], textB));
  EXPECT_TRUE(same((*both)[1], textA));
  EXPECT_FALSE(manager.cachedRichTexts({a, missing, b}));
  const auto none = manager.cachedRichTexts({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(builds, 0);
}

TEST_F(DeltaRichTextManagerTest, StoresOnlyWhenAsked) {
  const Delta delta = test::bufferDelta("a\n", "b\n");
  EXPECT_TRUE(manager.richText(delta.deltaKey(), kNever, false, counting(delta)));
  EXPECT_FALSE(manager.cachedRichTexts({delta}));
  EXPECT_FALSE(manager.repositoryController());
}

}  // namespace
}  // namespace vantry
