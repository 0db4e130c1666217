#pragma once

#include "platform/Subscription.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

struct Notification {
  QString name;
  std::shared_ptr<void> object;  // the poster, type-erased; may be null
  QVariantMap userInfo;
};

// A bus of named notifications. Safe to use from any thread: an observer runs
// synchronously on the posting thread, in the order the observers were added,
// and may add or cancel observers (itself included) or post from inside its
// callback. An observer cancelled while a post is under way is not called by
// that post from then on; a call already running on another thread finishes.
class NotificationCenter {
 public:
  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  // `object` null: every notification of `name`; else only those whose
  // object.get() == object. The observation ends with the subscription, which
  // may outlive the centre.
  [[nodiscard]] Subscription addObserver(const QString& name, const void* object,
                                         std::function<void(const Notification&)> observer);

  void post(const Notification& notification);
  void post(const QString& name, std::shared_ptr<void> object = {}, QVariantMap userInfo = {});

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
