/*
 * Lets a test run a RepositoryController on a GitRepo with a fake document behind it. A refresh
 * asked of the document is kept in a list and then sent out as notifications, and a subscriber
 * receives just the names of the trigger it subscribed with. The document has to exist before the
 * controller, which is made with it and then opened on the repository's folder.
 */
#pragma once

#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "platform/Published.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace vantry::test {

// A repository document's stand-in: it posts each refresh as a notification
// per bit on the main thread and records the requests.
class FakeDocument : public RepositoryControllerDelegate {
 public:
  using RefreshCenter::refresh;

  void refresh(RefreshTrigger trigger, RefreshContext context) override {
    // Recorded before anything is sent, so `requests` keeps the order of the calls even if a
    // subscriber asks for another refresh. A trigger without names is still recorded.
    requests.emplace_back(trigger, context);
    for (const QString& name : trigger.notificationNames())
      m_notifications.send(
          {name, nullptr, {{QStringLiteral("trigger"), QVariant::fromValue(trigger.rawValue())}}});
  }
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override {
    const QStringList names = trigger.notificationNames();
    platform::Publisher<platform::Notification> all = m_notifications.publisher();
    // Captures copies of the publisher and the names, as both locals are gone when somebody
    // subscribes.
    return platform::Publisher<platform::Notification>([all, names](auto callback) {
      return all.subscribe([callback, names](const platform::Notification& notification) {
        if (names.contains(notification.name)) callback(notification);
      });
    });
  }
  void reloadCommitList(std::uint8_t) override {}
  bool allowsCommitIndexing() const override { return true; }
  std::shared_ptr<IndexOverlayStatusProtocol> makeIndexOverlayStatus() override { return nullptr; }
  std::shared_ptr<OverlayWindowStateProtocol> overlayWindowState() const override { return nullptr; }
  int maxVisibleLineCount() const override { return 100; }
  void messageDidChange() override {}

  std::vector<std::pair<RefreshTrigger, RefreshContext>> requests;

 private:
  platform::Signal<platform::Notification> m_notifications;
};

// A repository with a controller opened on it.
struct OpenedRepository {
  explicit OpenedRepository(GitRepo& repo) {
    controller = RepositoryController::make(document);
    controller->openRepository(repo.url(), false);
  }
  // Pumps the main loop until `done` holds (a few seconds at most).
  static bool waitFor(const std::function<bool()>& done) {
    return pumpMainUntil(done, std::chrono::seconds(8));
  }

  // Declared before the controller, so it is ready for the constructor's body and is let go after
  // the controller.
  std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
  std::shared_ptr<RepositoryController> controller;
};

}  // namespace vantry::test
