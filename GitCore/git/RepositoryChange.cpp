#include "GitCore/git/Repository.h"

#include "Utilities/Concurrency.h"
#include "platform/NotificationCenter.h"

namespace vantry {

namespace {

const QString& didChangeName() {
  static const QString name = QStringLiteral("Repository.didChange");
  return name;
}

}  // namespace

void Repository::postDidChange() {
  std::shared_ptr<void> object = shared_from_this();
  doOnMainNow([&] { platform::NotificationCenter::defaultCenter().post(didChangeName(), object); });
}

platform::Subscription Repository::changePublisher(
    std::function<void(const std::shared_ptr<Repository>&)> receiver) const {
  std::weak_ptr<const Repository> weak = weak_from_this();
  return platform::NotificationCenter::defaultCenter().addObserver(
      didChangeName(), this, [weak, receiver = std::move(receiver)](const platform::Notification&) {
        if (std::shared_ptr<const Repository> repository = weak.lock()) {
          receiver(std::const_pointer_cast<Repository>(repository));
        }
      });
}

}  // namespace vantry
