/*
 * Checks how the state of a document's searches becomes a spinner that fades in and out. The tests
 * set plain flags on a fake search and a test client, and the progress object reads them to say
 * whether the search on show is running. The indicator takes that answer when it is attached and
 * again on a progress notification, and fades towards it. Setting a flag notifies nobody, so the
 * indicator tests post after each change and then pump the main loop until no fade is running.
 */
#include "GitCore/repository/CommitFilter.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/search/SearchProgress.h"
#include "GitKit/search/SearchProgressIndicator.h"
#include "platform/NotificationCenter.h"
#include "tests/GitKit/SearchFieldFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// isSearching() returns the public flag, while the publishers keep the values they were made with.
// Flipping the flag therefore reaches only code that asks again, not code that subscribes.
class FakeSearch final : public SearchResultsPublisher {
 public:
  platform::Publisher<QList<OID>> commitResultsPublisher() const override { return m_commits.publisher(); }
  platform::Publisher<QStringList> fileResultsPublisher() const override { return m_files.publisher(); }
  bool isSearching() const override { return searching; }
  platform::Publisher<bool> searchingPublisher() const override { return m_searching.publisher(); }
  platform::Publisher<std::optional<SearchFailure>> failurePublisher() const override {
    return m_failure.publisher();
  }
  void search(const QString&) override {}

  bool searching = false;

 private:
  platform::Published<QList<OID>> m_commits;
  platform::Published<QStringList> m_files;
  platform::Published<bool> m_searching{false};
  platform::Published<std::optional<SearchFailure>> m_failure{std::nullopt};
};

class ProgressClient {
 public:
  // The member initialisers have made both objects before this body runs. The progress object
  // comes last because it is built from the finished client, which then holds it.
  ProgressClient() {
    client->search = search;
    client->progress = std::make_shared<DocumentSearchProgress>(client);
  }
  // The notification carries the client's own notification object, so an observer can tell this
  // document from another one.
  void post() {
    platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSearchProgressDidChange,
                                                       client->notificationObject());
  }

  std::shared_ptr<TestSearchClient> client = std::make_shared<TestSearchClient>();
  std::shared_ptr<FakeSearch> search = std::make_shared<FakeSearch>();
};

}  // namespace

TEST(SearchProgress, FollowsTheKindOfSearchTheHistoryShows) {
  ProgressClient document;
  // A search item without a filter is answered by the fake search, and one with a filter by the
  // client's filtering flag.
  struct Case {
    const char* name;
    std::optional<SelectedSourceItem> item;
    bool messagesRunning, filterRunning, searching;
  };
  const auto filtered = SelectedSourceItem(SelectedSourceItem::Search{
      std::make_shared<CommitFilter>(Source::allBranchesAndTags(), QStringList{QStringLiteral("a.c")})});
  // In the first four cases the two flags are opposite, so reading the wrong one gives the wrong
  // answer. In the last three both are set, so only the kind of item can make the answer false.
  const std::vector<Case> cases = {
      {"a text search, running", SelectedSourceItem(SelectedSourceItem::Search{}), true, false, true},
      {"a text search, done", SelectedSourceItem(SelectedSourceItem::Search{}), false, true, false},
      {"a filtered history, walking", filtered, false, true, true},
      {"a filtered history, done", filtered, true, false, false},
      {"a branch", SelectedSourceItem(Branch(nullptr, QStringLiteral("main"), false)), true, true, false},
      {"nothing", SelectedSourceItem(SelectedSourceItem::None{}), true, true, false},
      {"no item", std::nullopt, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document.client->sourceItem = c.item;
    document.search->searching = c.messagesRunning;
    document.client->filtering = c.filterRunning;
    EXPECT_EQ(document.client->progress->isSearching(), c.searching);
  }
  // Without a searcher, or once the document is gone: no search.
  document.client->sourceItem = SelectedSourceItem(SelectedSourceItem::Search{});
  // The item is a text search and the flag is on, so the missing searcher is the only reason left
  // for a false answer.
  document.search->searching = true;
  document.client->search.reset();
  EXPECT_FALSE(MessageSearchProgress(document.client).isSearching());
  // The client holds the progress object, so without this extra reference it could go away with
  // the client before it is asked.
  const std::shared_ptr<SearchProgress> progress = document.client->progress;
  document.client.reset();
  EXPECT_FALSE(progress->isSearching());
  EXPECT_FALSE(CommitFilterSearchProgress(std::weak_ptr<SearchClient>()).isSearching());
}

TEST(SearchProgressIndicator, WithoutAClientItStaysAsMade) {
  SearchProgressIndicator indicator;
  indicator.show();
  indicator.attach(nullptr);
  EXPECT_TRUE(indicator.isVisible());
  // isHiding() has three answers: no value while no fade runs, true during a fade-out and false
  // during a fade-in. A plain truth test like this one, or the waits with "!", looks for no value;
  // the comparisons with true or false look for the direction.
  EXPECT_FALSE(indicator.isHiding());
}

TEST(SearchProgressIndicator, FadesInWhileASearchRunsAndOutWhenItEnds) {
  ProgressClient document;
  document.client->sourceItem = SelectedSourceItem(SelectedSourceItem::Search{});
  QWidget window;
  // The indicator is a child made before window.show(), so it is shown together with the window
  // and deleted with it.
  auto* indicator = new SearchProgressIndicator(&window);
  window.show();

  // No search: the shown indicator fades out.
  indicator->attach(document.client);
  EXPECT_EQ(indicator->isHiding(), true);
  // isHidden() is read only after this wait, because the widget stays shown while its alpha falls.
  ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(indicator->isSpinning());

  // A search starts after the fade-out: alpha rises while it is still
  // hidden, and it shows at full alpha when the fade ends.
  document.search->searching = true;
  document.post();
  document.post();  // the same answer starts no second fade
  // False here means that a fade-in is running, not that nothing is happening; the wait below ends
  // when the value is gone.
  EXPECT_EQ(indicator->isHiding(), false);
  EXPECT_TRUE(indicator->isHidden());
  ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_DOUBLE_EQ(indicator->opacity(), 1.0);
  EXPECT_TRUE(indicator->isSpinning());
  // Its window hidden, it stops turning, and turns again when shown.
  window.hide();
  EXPECT_FALSE(indicator->isSpinning());
  window.show();
  EXPECT_TRUE(indicator->isSpinning());

  // The search ends: it fades out and ends hidden.
  document.search->searching = false;
  document.post();
  ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(indicator->isSpinning());

  // The client found once stays.
  indicator->attach(nullptr);
  // A null client does not detach the indicator, which goes on following the first one.
  EXPECT_EQ(indicator->searchClient(), document.client);
}

// An answer that changes while a fade runs turns the fade round, from the
// alpha it has reached: the indicator ends as the last answer says.
TEST(SearchProgressIndicator, AnAnswerThatChangesDuringAFadeTurnsItRound) {
  ProgressClient document;
  document.client->sourceItem = SelectedSourceItem(SelectedSourceItem::Search{});
  QWidget window;
  auto* indicator = new SearchProgressIndicator(&window);
  window.show();
  indicator->attach(document.client);
  // Lets the fade-out from attaching finish, so that the first case starts from a hidden indicator
  // at rest.
  ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));

  struct Case {
    const char* name;
    bool first, last;
  };
  const std::vector<Case> cases = {
      {"the search ends during the fade-in", true, false},
      {"a search starts during the fade-out", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settles on the opposite of the first answer, so that the first answer really starts a fade.
    // In the first case nothing is running, so the indicator must be at rest and hidden:
    // isHidden() is true, as c.first is.
    document.search->searching = !c.first;
    document.post();
    ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));
    ASSERT_EQ(indicator->isHidden(), c.first);

    document.search->searching = c.first;
    document.post();
    EXPECT_EQ(indicator->isHiding(), !c.first);
    // The main loop is not pumped between the two posts, so this answer arrives while the first
    // fade is still running. In the first case isHiding() goes from false to true, in the second
    // from true to false.
    document.search->searching = c.last;
    document.post();
    EXPECT_EQ(indicator->isHiding(), !c.last);
    ASSERT_TRUE(pumpMainUntil([&] { return !indicator->isHiding(); }));
    EXPECT_EQ(indicator->isHidden(), !c.last);
    // The alpha must reach its end value exactly, although the fade turned round part of the way.
    EXPECT_DOUBLE_EQ(indicator->opacity(), c.last ? 1.0 : 0.0);
  }
}
