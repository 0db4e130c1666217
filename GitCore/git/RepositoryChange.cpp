/*
 * Announces a change of a repository through the default notification center: posting always ends
 * on the main thread, and a subscriber's receiver gets the repository itself rather than the
 * notification.
 */
#include "GitCore/git/Repository.h"

#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"

namespace vantry {

namespace {

const QString& didChangeName() {
  static const QString name = QStringLiteral("Repository.didChange");
  return name;
}

void post(const std::shared_ptr<void>& object) {
  platform::NotificationCenter::defaultCenter().post(didChangeName(), object);
}

}  // namespace

void Repository::postDidChange() {
  if (platform::DispatchQueue::isMainThread()) {
    post(shared_from_this());
    return;
  }
  // A repository gone before the main thread gets to it has no observer
  // left to tell.
  platform::DispatchQueue::main().async([weak = weak_from_this()] {
    // The locked pointer keeps the repository alive until post() returns.
    if (const std::shared_ptr<Repository> repository = weak.lock()) post(repository);
  });
}

platform::Subscription Repository::changePublisher(
    std::function<void(const std::shared_ptr<Repository>&)> receiver) const {
  // A shared pointer captured in the observer would keep the repository alive as long as the
  // subscription.
  std::weak_ptr<const Repository> weak = weak_from_this();
  return platform::NotificationCenter::defaultCenter().addObserver(
      didChangeName(), this, [weak, receiver = std::move(receiver)](const platform::Notification&) {
        if (std::shared_ptr<const Repository> repository = weak.lock()) {
          // The const comes only from this method; make() creates the repository non-const, so
          // casting it away is valid.
          receiver(std::const_pointer_cast<Repository>(repository));
        }
      });
}

}  // namespace vantry
