/*
 * Checks the bit set that says why a refresh is asked for, the notification names made from its
 * bits, and the way a request travels. A Holder passes its controller to the helpers inherited
 * from HasRepositoryController; refresh() then reaches the document, which records the request,
 * and an observer whose trigger matches. Without a document there is no subscription and no
 * refresh center.
 */
#include "GitCore/repository/HasRepositoryController.h"
#include "GitCore/repository/RefreshTrigger.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(RefreshTrigger, OptionSetAlgebra) {
  const RefreshTrigger empty(0);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.contains(RefreshTrigger::manual));

  // 779 is 512 + 256 + 8 + 2 + 1, so the bit 4 of filesystem is absent.
  const RefreshTrigger document(779);
  EXPECT_TRUE(document.contains(RefreshTrigger::headChange));
  EXPECT_TRUE(document.contains(RefreshTrigger::dotGitChange));
  EXPECT_FALSE(document.contains(RefreshTrigger::filesystem));
  // Bits in exactly one of the two sets remain: 1011 against 0111 leaves 1100, which is 12.
  EXPECT_EQ(RefreshTrigger(11).symmetricDifference(RefreshTrigger(7)).rawValue(), 12);
  EXPECT_EQ((RefreshTrigger{RefreshTrigger::unstagedDiffChange, RefreshTrigger::stagedDiffChange}).rawValue(),
            48);
  EXPECT_TRUE(RefreshTrigger(8).isSubset(RefreshTrigger::defaultTrigger));
  EXPECT_TRUE(RefreshTrigger(48).isDisjoint(RefreshTrigger::defaultTrigger));
  EXPECT_EQ(RefreshTrigger(4096 | 1).subtracting(RefreshTrigger::manual).rawValue(), 4096);

  // insert reports whether the member was new, and leaves 3 as it was for one already held; adding
  // filesystem, 4, makes 7. remove and update answer with the member that was there before, or
  // nothing, so the first update adds headChange and the second finds it.
  RefreshTrigger value(3);
  EXPECT_EQ(value.insert(RefreshTrigger::manual), std::make_pair(false, RefreshTrigger::manual));
  EXPECT_EQ(value.rawValue(), 3);
  EXPECT_TRUE(value.insert(RefreshTrigger::filesystem).first);
  EXPECT_EQ(value.rawValue(), 7);
  EXPECT_EQ(value.remove(RefreshTrigger::headChange), std::nullopt);
  EXPECT_EQ(value.remove(RefreshTrigger::manual), RefreshTrigger::manual);
  EXPECT_EQ(value.update(RefreshTrigger::headChange), std::nullopt);
  EXPECT_EQ(value.update(RefreshTrigger::headChange), RefreshTrigger::headChange);
}

TEST(RefreshTrigger, NotificationNamesPerBit) {
  EXPECT_EQ(RefreshTrigger(7).notificationNames(),
            QStringList({QStringLiteral("com.quendar.larkspan.manual-notification"),
                         QStringLiteral("com.quendar.larkspan.programmatic-notification"),
                         QStringLiteral("com.quendar.larkspan.filesystem-notification")}));
  // Two bits yield a single name here, so the list can be shorter than the number of bits set.
  EXPECT_EQ(RefreshTrigger(1024 | 2048).notificationNames(),
            QStringList({QStringLiteral("com.quendar.gitkit.selected-commit-change-notification")}));
}

namespace {

class Holder : public HasRepositoryController {
 public:
  explicit Holder(std::shared_ptr<RepositoryController> controller) : m_controller(std::move(controller)) {}
  std::shared_ptr<RepositoryController> repositoryController() const override { return m_controller; }

 private:
  std::shared_ptr<RepositoryController> m_controller;
};

}  // namespace

TEST(RefreshTrigger, DefaultRefreshIgnoresOtherBits) {
  auto document = std::make_shared<test::FakeDocument>();
  const Holder holder(RepositoryController::make(document));
  int calls = 0;
  std::optional<platform::Subscription> subscription =
      holder.observeDefaultRefresh([&](const platform::Notification&) { ++calls; });
  ASSERT_TRUE(subscription);
  holder.refresh(RefreshTrigger::filesystem);
  holder.refresh(RefreshTrigger::headChange, RefreshContext::manual);
  // Both requests above reached the document, as the count of three below shows, but neither
  // trigger concerns the default observer.
  EXPECT_EQ(calls, 0);
  holder.refresh();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(document->requests.size(), 3u);
  EXPECT_EQ(document->requests[1].second, RefreshContext::manual);
  EXPECT_EQ(document->requests[2],
            std::make_pair(RefreshTrigger::programmatic, RefreshContext::programmatic));
}

TEST(RefreshTrigger, WithoutDelegateNothingIsSubscribedOrSent) {
  const Holder holder(RepositoryController::make(nullptr));
  // No subscription comes back, and the callback fails the test should it run at all.
  EXPECT_FALSE(holder.observeRefresh(RefreshTrigger(7), [](const platform::Notification&) { FAIL(); }));
  holder.refresh();
  EXPECT_EQ(holder.refreshCenter(), nullptr);
}
