#include "Utilities/WeakPublisher.h"

#include <optional>
#include <utility>

namespace vantry {

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::Publisher;

// The observed object by identity: its address and its ownership, both
// compared, so that a new object at a freed address is not taken for it.
struct ObservedObject {
  std::weak_ptr<void> object;
  const void* address;

  bool isPoster(const std::shared_ptr<void>& poster) const {
    return poster.get() == address && !object.owner_before(poster) && !poster.owner_before(object);
  }
};

Publisher<Notification> publisherFor(const QString& name, std::optional<ObservedObject> observed) {
  return Publisher<Notification>(
      [name, observed = std::move(observed)](Publisher<Notification>::Callback callback) {
        // Every notification of the name is observed, so that object-less ones
        // can pass once the observed object is gone.
        return NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [observed, callback = std::move(callback)](const Notification& notification) {
              if (observed) {
                const bool passes = notification.object ? observed->isPoster(notification.object)
                                                        : observed->object.expired();
                if (!passes) return;
              }
              callback(Notification{notification.name, nullptr, notification.userInfo});
            });
      });
}

}  // namespace

Publisher<Notification> weakPublisher(const QString& name) { return publisherFor(name, std::nullopt); }

Publisher<Notification> weakPublisher(const QString& name, std::weak_ptr<void> object) {
  const std::shared_ptr<void> strong = object.lock();
  return publisherFor(name, ObservedObject{std::move(object), strong.get()});
}

}  // namespace vantry
