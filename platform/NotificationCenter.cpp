/*
 * Keeps lists of observers by notification name and calls the matching ones on the thread that
 * posts. Posting copies the list under the mutex and calls from the copy, so cancelling has two
 * parts: a flag that stops calls from copies already taken, and removal from the shared list.
 */
#include "platform/NotificationCenter.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Shared by the list, the snapshots of running posts and the subscription's closure, so a callback
// stays alive while a post may still reach it.
struct Observer {
  // Compared by address alone, never dereferenced or kept alive; null matches any poster.
  const void* object;
  std::function<void(const Notification&)> callback;
  std::atomic<bool> active{true};
};

}  // namespace

struct NotificationCenter::State {
  std::mutex mutex;
  QHash<QString, std::vector<std::shared_ptr<Observer>>> observersByName;

  void remove(const QString& name, const std::shared_ptr<Observer>& observer) {
    std::lock_guard lock(mutex);
    auto it = observersByName.find(name);
    if (it == observersByName.end()) return;
    std::erase(it.value(), observer);
    // Drops a name with its last observer, so that unused names do not pile up.
    if (it.value().empty()) observersByName.erase(it);
  }
};

NotificationCenter::NotificationCenter() : m_state(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers may still cancel during static destruction.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

Subscription NotificationCenter::addObserver(const QString& name, const void* object,
                                             std::function<void(const Notification&)> observer) {
  auto entry = std::make_shared<Observer>();
  entry->object = object;
  entry->callback = std::move(observer);
  {
    std::lock_guard lock(m_state->mutex);
    m_state->observersByName[name].push_back(entry);
  }
  // The weak reference lets a subscription outlive the centre: cancelling then just clears the
  // flag.
  return Subscription([weakState = std::weak_ptr<State>(m_state), name, entry] {
    entry->active = false;
    if (auto state = weakState.lock()) state->remove(name, entry);
  });
}

void NotificationCenter::post(const Notification& notification) {
  // Observers run on a snapshot taken outside the lock, so that they can
  // change the observer list or post again without deadlock.
  std::vector<std::shared_ptr<Observer>> snapshot;
  {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->observersByName.constFind(notification.name);
    if (it == m_state->observersByName.cend()) return;
    snapshot = it.value();
  }
  const void* poster = notification.object.get();
  for (const auto& observer : snapshot) {
    // Read before each call, so an observer cancelled by an earlier one in the same post is
    // skipped.
    if (!observer->active) continue;
    if (observer->object && observer->object != poster) continue;
    observer->callback(notification);
  }
}

void NotificationCenter::post(const QString& name, std::shared_ptr<void> object, QVariantMap userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

}  // namespace platform
