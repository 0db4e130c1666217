/*
 * Runs searches against a real repository and real indexes. A search text is looked up as a
 * revision and matched against the indexed messages, and the commit it names comes before the
 * matches. Results arrive through a publisher while the main loop is pumped, so each test
 * subscribes first, keeps the latest list and waits until it is the expected one. An owner can
 * stand between subscribers and searcher, so that the searcher can be exchanged without
 * subscribing again.
 */
#include "GitCore/git/Repository.h"
#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::pumpMainUntil;
using vantry::test::ScopedCacheHome;

namespace {

// Three commits on main, their messages in the message index as the
// indexer would put them.
class SearcherTests : public ::testing::Test {
 protected:
  // The commits follow one another on the same file, so HEAD and main are the third one and HEAD~2
  // is the first.
  void SetUp() override {
    first =
        oid(repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("1"), QStringLiteral("Add the parser")));
    second =
        oid(repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("2"), QStringLiteral("Fix main loop")));
    third =
        oid(repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("3"), QStringLiteral("Speed up main")));
    repository = Repository::make(repo.url(), false);
    messageIndex = SearchIndex::make(repo.url(), SearchCategory::message);
    fileIndex = SearchIndex::make(repo.url(), SearchCategory::file);
    ASSERT_TRUE(repository && messageIndex && fileIndex);
    messageIndex->addDocument(searchDocumentURL(first), QStringLiteral("Add the parser"), true);
    messageIndex->addDocument(searchDocumentURL(second), QStringLiteral("Fix main loop"), true);
    // The indexed text also holds the first commit's id, which is not in the real commit message.
    // That gives a full id both a commit to name and a message to match.
    messageIndex->addDocument(searchDocumentURL(third), QStringLiteral("Speed up main ") + first.rawValue(),
                              true);
    messageIndex->flush();
  }

  // Dereferenced without a check, so the text has to be an id; callers pass what commitFile has
  // just returned.
  static OID oid(const QString& text) { return *OID::fromUnsafeRawValue(text); }

  // Declared first, so it is in place before the repository and the indexes are made and is
  // destroyed after them.
  ScopedCacheHome cache;
  GitRepo repo;
  OID first = OID::zero(), second = OID::zero(), third = OID::zero();
  std::shared_ptr<Repository> repository;
  std::shared_ptr<SearchIndex> messageIndex, fileIndex;
};

}  // namespace

TEST_F(SearcherTests, TheNamedCommitComesFirstAndEachCommitOnce) {
  struct Case {
    const char* name;
    QString text;
    // The looked-up commit, then the message matches in any order.
    std::optional<OID> lookedUp;
    QList<OID> matches;
  };
  // "main" names the third commit and is also in the messages of the second and third. The third
  // must not be repeated, so the list is third, second. The first commit's full id gives first,
  // third, as the third's indexed text contains it.
  const std::vector<Case> cases = {
      {"branch name that messages contain", QStringLiteral("main"), third, {second}},
      {"full id also in a message", first.rawValue(), first, {third}},
      {"abbreviated id", second.rawValue().left(8), second, {}},
      {"revision expression", QStringLiteral("HEAD~2"), first, {}},
      {"no revision", QStringLiteral("parser"), std::nullopt, {first}},
      {"nothing at all", QStringLiteral("zzz"), std::nullopt, {}},
      {"a tree, not a commit", QStringLiteral("HEAD^{tree}"), std::nullopt, {}},
      {"an unfinished expression", QStringLiteral("main@{"), std::nullopt, {}},
      {"empty", QString(), std::nullopt, {}},
  };
  // Text that names no commit is what a search mostly meets: no error.
  vantry::test::LogCapture log;
  std::shared_ptr<Searcher> searcher = Searcher::make(messageIndex, fileIndex, repository);
  ASSERT_TRUE(searcher);
  QList<OID> latest;
  platform::Subscription subscription =
      searcher->resultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    searcher->search(item.text, false);
    QList<OID> expected = item.matches;
    if (item.lookedUp) expected.prepend(*item.lookedUp);
    // The latest list survives from one case to the next. Where two cases in a row expect nothing
    // it already fits, and the check that the message fetcher is idle keeps the wait from ending
    // during its work.
    const auto matches = [&] {
      if (latest.size() != expected.size()) return false;
      if (item.lookedUp && latest.front() != *item.lookedUp) return false;
      for (const OID& id : expected)
        if (!latest.contains(id)) return false;
      return !searcher->messageFetcher()->isSearching();
    };
    EXPECT_TRUE(pumpMainUntil(matches, std::chrono::seconds(10)));
    EXPECT_EQ(searcher->query(), item.text);
  }
  // The cases with a tree, an unfinished expression and no text must all have passed without an
  // error in the log.
  EXPECT_EQ(log.errors(), std::vector<QString>());
}

TEST_F(SearcherTests, AnOwnerKeepsItsSubscribersAcrossSearchers) {
  auto owner = std::make_shared<SearcherOwner>();
  QList<OID> latest;
  int deliveries = 0;
  // Subscribed before there is any searcher, and never again: all later results have to reach this
  // one subscription.
  platform::Subscription subscription = owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) {
    latest = ids;
    ++deliveries;
  });
  // Without a searcher: silent, idle, and searching does nothing.
  owner->search(QStringLiteral("parser"));
  EXPECT_EQ(deliveries, 0);
  EXPECT_FALSE(owner->isSearching());

  std::shared_ptr<Searcher> searcher = Searcher::make(messageIndex, fileIndex, repository);
  std::weak_ptr<Searcher> weakSearcher = searcher;
  // Moving the pointer in leaves the owner with the reference made here, so the weak pointer can
  // show when the searcher is gone.
  owner->setSearcher(std::move(searcher));
  owner->search(QStringLiteral("parser"));
  EXPECT_TRUE(pumpMainUntil([&] { return latest == QList<OID>{first}; }, std::chrono::seconds(10)));

  // A replacement is heard, the replaced searcher is not kept alive.
  owner->setSearcher(Searcher::make(messageIndex, fileIndex, repository));
  // Checked without pumping the loop first: the old searcher goes during setSearcher() itself.
  EXPECT_TRUE(weakSearcher.expired());
  // Asks the searcher directly and not through the owner, yet the result must still come out of
  // the owner's publisher. Only the second commit's message contains "loop".
  owner->searcher()->search(QStringLiteral("loop"), false);
  EXPECT_TRUE(pumpMainUntil([&] { return latest == QList<OID>{second}; }, std::chrono::seconds(10)));

  std::weak_ptr<Fetcher> fetcher = owner->searcher()->fileFetcher();
  // The subscription is still alive here and must not keep the searcher or its file fetcher with
  // it.
  owner.reset();
  EXPECT_TRUE(fetcher.expired());
}

TEST_F(SearcherTests, WithoutAnIndexOnlyTheRevisionAnswers) {
  // Without a message index make refuses and gives nothing, so a lookup by revision alone has to
  // be asked for by its own factory.
  EXPECT_FALSE(Searcher::make(nullptr, fileIndex, repository));
  std::shared_ptr<Searcher> searcher = Searcher::makeRevisionLookupOnly(repository);
  ASSERT_TRUE(searcher);
  QList<OID> latest;
  platform::Subscription subscription =
      searcher->resultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
  searcher->search(QStringLiteral("main"), false);
  // With the message index the second commit would follow, as its message contains "main"; here
  // the list ends after the branch's commit.
  EXPECT_TRUE(pumpMainUntil([&] { return latest == QList<OID>{third}; }, std::chrono::seconds(10)));
}
