#include "GitKit/search/Fetcher.h"
#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/SearchIndex.h"
#include "platform/DispatchQueue.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantry;
using vantry::test::pumpMainUntil;
using vantry::test::ScopedCacheHome;

namespace {

constexpr int kDocuments = 200;

// An index of 200 messages "commit number i", the even ones also "alpha",
// the odd ones "beta".
class FetcherTests : public ::testing::Test {
 protected:
  void SetUp() override {
    index = SearchIndex::make(QUrl::fromLocalFile(QStringLiteral("/tmp/fetcher-repository")),
                              SearchCategory::message);
    ASSERT_TRUE(index);
    for (int i = 0; i < kDocuments; ++i) {
      index->addDocument(QStringLiteral("sha://%1").arg(i, 40, 10, QLatin1Char('0')),
                         QStringLiteral("commit number %1 %2").arg(i).arg(i % 2 ? u"beta" : u"alpha"), true);
    }
    index->flush();
    fetcher = MessageFetcher::make(index);
  }

  // Waits until no batch is queued and every publication posted so far has
  // reached the main thread.
  void settle() {
    ASSERT_TRUE(pumpMainUntil([&] { return !fetcher->isSearching(); }, std::chrono::seconds(10)));
    bool reached = false;
    platform::DispatchQueue::main().async([&] { reached = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return reached; }, std::chrono::seconds(10)));
  }

  QStringList results() const { return fetcher->results().value(); }

  ScopedCacheHome cache;
  std::shared_ptr<SearchIndex> index;
  std::shared_ptr<Fetcher> fetcher;
};

}  // namespace

TEST_F(FetcherTests, PublishesEveryHitOnceWithinTheBound) {
  struct Case {
    const char* text;
    qsizetype expected;
  };
  // "commit" becomes "*commit*": up to 30 x 8 results, so all 200;
  // "c" becomes "*c*": 30 x 3 = 90.
  const std::vector<Case> cases = {
      {"commit", kDocuments}, {"c", 90}, {"alpha", kDocuments / 2}, {"nothing", 0}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    fetcher->fetch(QString::fromUtf8(item.text), false);
    settle();
    const QStringList found = results();
    EXPECT_EQ(found.size(), item.expected);
    const std::set<QString> unique(found.begin(), found.end());
    EXPECT_EQ(qsizetype(unique.size()), found.size());
  }
}

TEST_F(FetcherTests, TheSameQueryIsRunAgainOnlyWhenForced) {
  fetcher->fetch(QStringLiteral("alpha"), false);
  settle();
  ASSERT_EQ(results().size(), kDocuments / 2);
  std::vector<qsizetype> published;
  platform::Subscription subscription =
      fetcher->results().subscribe([&](const QStringList& list) { published.push_back(list.size()); });
  published.clear();

  fetcher->fetch(QStringLiteral("alpha"), false);
  settle();
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(fetcher->lastQuery(), QStringLiteral("*alpha*"));

  fetcher->fetch(QStringLiteral("alpha"), true);
  settle();
  ASSERT_FALSE(published.empty());
  EXPECT_EQ(published.front(), 0);
  EXPECT_EQ(published.back(), kDocuments / 2);
}

TEST_F(FetcherTests, TheNewestQueryWinsAndCancelStopsPublishing) {
  fetcher->fetch(QStringLiteral("alpha"), false);
  fetcher->fetch(QStringLiteral("beta"), false);
  settle();
  const QStringList found = results();
  ASSERT_EQ(found.size(), kDocuments / 2);
  // The odd documents are the "beta" ones.
  for (const QString& id : found) EXPECT_EQ(id.right(1).toInt() % 2, 1) << id.toStdString();

  fetcher->fetch(QStringLiteral("commit"), false);
  fetcher->cancel();
  const QStringList atCancel = results();
  settle();
  EXPECT_EQ(results(), atCancel);
  EXPECT_EQ(fetcher->lastQuery(), QStringLiteral("*commit*"));
}

// The results of a search reach the main thread before its end does, and
// its end comes with its last results, so that whoever redraws on new
// results also sees the search stop and nothing is left to say it stopped.
TEST_F(FetcherTests, ASearchEndsWithItsLastResults) {
  struct Published {
    qsizetype count;
    bool searching;
  };
  std::vector<Published> published;
  platform::Subscription subscription = fetcher->results().subscribe([&](const QStringList& list) {
    published.push_back({list.size(), fetcher->isSearching()});
  });
  for (int round = 0; round < 20; ++round) {
    for (const char* text : {"commit", "alpha", "c", "nothing"}) {
      SCOPED_TRACE(text);
      published.clear();
      fetcher->fetch(QString::fromUtf8(text), true);
      ASSERT_TRUE(pumpMainUntil([&] { return !fetcher->isSearching(); }, std::chrono::seconds(10)));
      ASSERT_GE(published.size(), 2u);
      EXPECT_TRUE(published.front().searching) << "a search runs from its start";
      EXPECT_FALSE(published.back().searching) << "the last results end it";
      EXPECT_EQ(published.back().count, results().size());
      for (size_t i = 1; i + 1 < published.size(); ++i) EXPECT_TRUE(published[i].searching);
    }
  }
}

// Every end of a search is told, a cancel's too, and a text that cannot be
// read says so before its search ends; the next text takes the reason back.
TEST_F(FetcherTests, EveryEndIsToldAndAnUnreadableTextSaysWhy) {
  std::vector<bool> told;
  platform::Subscription searching = fetcher->searching().subscribe([&](bool now) { told.push_back(now); });
  std::vector<std::optional<SearchFailure>> failureAtEnd;
  platform::Subscription ends = fetcher->searching().subscribe([&](bool now) {
    if (!now) failureAtEnd.push_back(fetcher->failure().value());
  });
  struct Case {
    const char* name;
    const char* text;
    bool cancelled;
    std::optional<SearchFailure> failure;
  };
  const std::vector<Case> cases = {
      {"a text that finds", "alpha", false, std::nullopt},
      {"a quote left open", "\"alpha", false, SearchFailure::unreadableQuery},
      {"a parenthesis left open", "(alpha | beta", false, SearchFailure::unreadableQuery},
      {"cancelled", "commit", true, std::nullopt},
      {"a text that finds nothing", "nothing", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    failureAtEnd.clear();
    fetcher->fetch(QString::fromUtf8(c.text), false);
    EXPECT_EQ(fetcher->failure().value(), std::nullopt) << "a new text has no reason yet";
    if (c.cancelled) fetcher->cancel();
    settle();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(failureAtEnd, std::vector<std::optional<SearchFailure>>{c.failure});
    EXPECT_EQ(fetcher->failure().value(), c.failure);
  }
  // A cancel with no search running tells nothing more.
  told.clear();
  fetcher->cancel();
  EXPECT_TRUE(told.empty());
}

TEST_F(FetcherTests, NeedsAnIndex) { EXPECT_FALSE(Fetcher::make(nullptr, SearchCategory::file)); }
