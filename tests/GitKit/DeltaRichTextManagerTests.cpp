/*
 * Exercises a cache of built diff texts: when a text is built, when it is kept, when it is
 * dropped. The fixture's manager is given a build function that counts its runs, and identity of
 * the attributed store then tells a cached answer from a rebuilt one. Most checks ask for a text
 * with richText and then probe with cachedRichTexts, which answers from the cache without
 * building. The bounds test makes its own managers, since bounds are given at construction.
 */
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
  // Two missing texts do not count as the same, so a failed build cannot pass for a cache hit.
  // Equal content in separate stores fails too.
  return a && b && &a->attributedStringStore() == &b->attributedStringStore();
}

class DeltaRichTextManagerTest : public ::testing::Test {
 protected:
  // Builds `delta`'s text and counts the builds.
  DeltaRichTextManager::Build counting(const Delta& delta) {
    // The delta is captured by copy, so the function does not depend on the caller's object. The
    // count rises before the build runs, so a cancelled build is counted as well.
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
  // The cost of an entry is the length of its text.
  EXPECT_EQ(manager.cache().totalCost(), first->length());
  // Without a build function the manager would build by itself; the shared store shows that the
  // cached text was returned.
  EXPECT_TRUE(same(manager.richText(delta, kNever), first));

  // Same path, other content: other object ids, so another key.
  const Delta changed = test::bufferDelta("a\n", "c\n");
  EXPECT_FALSE(same(manager.richText(changed, kNever, counting(changed)), first));
  EXPECT_EQ(builds, 2);
}

TEST_F(DeltaRichTextManagerTest, NeverKeepsATruncatedDeltasText) {
  // This delta carries paths and a change type but no buffers, which is enough for a text to be
  // built.
  Delta truncated = test::pathDelta(S("t.txt"), S("t.txt"), DeltaType::modified);
  truncated.setTruncated(true);
  const auto first = manager.richText(truncated, kNever);
  const auto second = manager.richText(truncated, kNever);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(same(first, second));
  EXPECT_FALSE(manager.cachedRichTexts({truncated}));

  // The flag is the sole difference between the two deltas, so it alone decides whether the text
  // is kept.
  Delta full = truncated;
  full.setTruncated(false);
  EXPECT_TRUE(same(manager.richText(full, kNever), manager.richText(full, kNever)));
  EXPECT_TRUE(manager.cachedRichTexts({full}));
}

TEST_F(DeltaRichTextManagerTest, ACancelledBuildStoresNothing) {
  const Delta delta = test::bufferDelta("a\n", "b\n");
  // The build is entered with a check that reports cancellation at once, and it comes back without
  // a text.
  EXPECT_FALSE(manager.richText(
      delta, [] { return true; }, counting(delta)));
  EXPECT_FALSE(manager.cachedRichTexts({delta}));
  EXPECT_TRUE(manager.richText(delta, kNever, counting(delta)));
  // One cancelled build plus one completed build: the failure was not remembered as an answer.
  EXPECT_EQ(builds, 2);
}

TEST_F(DeltaRichTextManagerTest, AnswersAListOnlyWhenAllOfItIsCached) {
  const Delta a = test::bufferDelta("a\n", "b\n", S("a.txt"));
  const Delta b = test::bufferDelta("a\n", "b\n", S("b.txt"));
  const Delta missing = test::bufferDelta("a\n", "b\n", S("c.txt"));
  const auto textA = manager.richText(a, kNever);
  const auto textB = manager.richText(b, kNever);
  // Asked for in the reverse of the order of storing, so the result must follow the request.
  const auto both = manager.cachedRichTexts({b, a});
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_TRUE(same((*both)[0], textB));
  EXPECT_TRUE(same((*both)[1], textA));
  EXPECT_FALSE(manager.cachedRichTexts({a, missing, b}));
  // An empty list is fully cached by definition: the result holds a value, and that value is an
  // empty list. This differs from the missing result above.
  const auto none = manager.cachedRichTexts({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(builds, 0);
}

TEST_F(DeltaRichTextManagerTest, StoresOnlyWhenAsked) {
  const Delta delta = test::bufferDelta("a\n", "b\n");
  // The third argument turns storing off: the caller still gets its text, but the lookup below
  // finds nothing.
  EXPECT_TRUE(manager.richText(delta.deltaKey(), kNever, false, counting(delta)));
  EXPECT_FALSE(manager.cachedRichTexts({delta}));
  EXPECT_FALSE(manager.repositoryController());
}

// Browsing commit after commit stores text after text: the cache keeps
// those used last within its bounds, of cost and of count, and drops the
// rest.
TEST_F(DeltaRichTextManagerTest, KeepsTheTextsUsedLastWithinItsBounds) {
  // Twelve texts against room for four make the cache drop entries many times over.
  std::vector<Delta> deltas;
  for (int i = 0; i < 12; ++i)
    deltas.push_back(test::bufferDelta("a\n", "b\n", QStringLiteral("f%1.txt").arg(i)));
  // Serves as the unit for the bounds below. It holds for the whole list because the path does not
  // change a text's length, which the loop asserts.
  const qsizetype each = DeltaRichTextBuilder(deltas.front()).build(kNever)->length();
  struct Case {
    const char* name;
    DeltaRichTextManager::Cache::Bounds bounds;
  };
  // In each case one bound is tight and the other too wide to matter: 4 * each of cost with 100
  // entries, or 4 entries with 100 * each of cost.
  for (const Case& c : {Case{"cost", {4 * each, 100}}, Case{"count", {100 * each, 4}}}) {
    SCOPED_TRACE(c.name);
    DeltaRichTextManager bounded{std::weak_ptr<RepositoryController>(), c.bounds};
    for (const Delta& delta : deltas) {
      ASSERT_EQ(bounded.richText(delta, kNever)->length(), each) << "texts of one cost";
      EXPECT_LE(bounded.cache().totalCost(), c.bounds.totalCost);
      EXPECT_LE(bounded.cache().count(), c.bounds.count);
      // Looked up after each store, the first is never the least recent.
      ASSERT_TRUE(bounded.cachedRichTexts({deltas.front()}));
    }
    // The survivors are text 0, looked up in each round, and the last three stored: 9, 10 and 11.
    EXPECT_EQ(bounded.cache().count(), 4u);
    EXPECT_EQ(bounded.cache().totalCost(), 4 * each);
    EXPECT_TRUE(bounded.cachedRichTexts({deltas[0], deltas[9], deltas[10], deltas[11]}));
    EXPECT_FALSE(bounded.cachedRichTexts({deltas[8]}));
    // Stored again, a text replaces its entry and drops nothing.
    bounded.store(deltas[11], *bounded.richText(deltas[11], kNever));
    EXPECT_EQ(bounded.cache().count(), 4u);
    EXPECT_TRUE(bounded.cachedRichTexts({deltas[0], deltas[9], deltas[10], deltas[11]}));
  }

  // A text larger than the whole bound is built but not kept, and drops
  // nothing.
  DeltaRichTextManager tiny{std::weak_ptr<RepositoryController>(), {each, 100}};
  // One text fills this bound exactly and is still kept, so the limit is inclusive.
  ASSERT_TRUE(tiny.richText(deltas[0], kNever));
  const Delta large = test::bufferDelta("a\nb\nc\n", "x\ny\nz\n", QStringLiteral("large.txt"));
  ASSERT_GT(DeltaRichTextBuilder(large).build(kNever)->length(), each);
  EXPECT_TRUE(tiny.richText(large, kNever));
  EXPECT_FALSE(tiny.cachedRichTexts({large}));
  EXPECT_TRUE(tiny.cachedRichTexts({deltas[0]}));
  EXPECT_EQ(tiny.cache().totalCost(), each);
}

}  // namespace
}  // namespace vantry
