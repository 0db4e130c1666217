#pragma once

#include "platform/Subscription.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

// The subscribers of one subject. Values are delivered outside the lock, so
// a subscriber may subscribe, cancel (itself included) or send from inside
// its callback; a subscriber cancelled during a delivery gets nothing more
// from it.
template <class T>
class SubscriberList {
 public:
  using Callback = std::function<void(const T&)>;

  struct Entry {
    explicit Entry(Callback entryCallback) : callback(std::move(entryCallback)) {}
    Callback callback;
    std::atomic<bool> active{true};
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  // Adds a subscriber under the lock; `whileLocked` runs under the same lock
  // (the current-value subject reads its value there).
  template <class F>
  std::shared_ptr<Entry> add(Callback callback, F&& whileLocked) {
    auto entry = std::make_shared<Entry>(std::move(callback));
    std::lock_guard lock(m_mutex);
    m_entries.push_back(entry);
    whileLocked();
    return entry;
  }

  static Subscription subscriptionFor(const std::shared_ptr<SubscriberList>& list,
                                      const std::shared_ptr<Entry>& entry) {
    return Subscription([weakList = std::weak_ptr<SubscriberList>(list), entry] {
      entry->active = false;
      if (auto strong = weakList.lock()) strong->remove(entry);
    });
  }

  // Runs `whileLocked` under the lock, then delivers `value` to a snapshot.
  template <class F>
  void send(const T& value, F&& whileLocked) {
    const Entries snapshot = [&] {
      std::lock_guard lock(m_mutex);
      whileLocked();
      return m_entries;
    }();
    for (const auto& entry : snapshot)
      if (entry->active) entry->callback(value);
  }

  std::mutex& mutex() { return m_mutex; }

 private:
  void remove(const std::shared_ptr<Entry>& entry) {
    std::lock_guard lock(m_mutex);
    std::erase(m_entries, entry);
  }

  std::mutex m_mutex;
  Entries m_entries;
};

}  // namespace detail

// A subscribable source of values, type-erased: what a published value, a
// pass-through subject or a notification filter hands out for subscribing.
// Copies subscribe to the same source.
template <class T>
class Publisher {
 public:
  using Callback = std::function<void(const T&)>;
  using SubscribeFunction = std::function<Subscription(Callback)>;

  explicit Publisher(SubscribeFunction subscribe) : m_subscribe(std::move(subscribe)) {}

  [[nodiscard]] Subscription subscribe(Callback callback) const { return m_subscribe(std::move(callback)); }

 private:
  SubscribeFunction m_subscribe;
};

// A current-value subject: it holds the latest value and hands it to every
// new subscriber at once, then every later value, each on the thread that
// sends it. Every send is delivered, also one equal to the current value.
// Subscriptions may outlive the subject. Deliveries keep their order when
// one thread at a time sends.
template <class T>
class Published {
 public:
  using Callback = std::function<void(const T&)>;

  explicit Published(T initial = T{}) : m_state(std::make_shared<State>(std::move(initial))) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  T value() const {
    std::lock_guard lock(m_state->subscribers->mutex());
    return m_state->value;
  }

  void send(T value) {
    const T delivered = value;
    m_state->subscribers->send(delivered, [&] { m_state->value = std::move(value); });
  }

  // Delivers the current value before it returns, then every later one.
  [[nodiscard]] Subscription subscribe(Callback callback) const {
    return subscribeTo(m_state, std::move(callback));
  }

  // A publisher of this subject; it keeps the subject's state alive.
  Publisher<T> publisher() const {
    return Publisher<T>(
        [state = m_state](Callback callback) { return subscribeTo(state, std::move(callback)); });
  }

 private:
  using List = detail::SubscriberList<T>;
  struct State {
    explicit State(T initial) : value(std::move(initial)) {}
    T value;
    std::shared_ptr<List> subscribers = std::make_shared<List>();
  };

  static Subscription subscribeTo(const std::shared_ptr<State>& state, Callback callback) {
    std::optional<T> current;
    auto entry = state->subscribers->add(std::move(callback), [&] { current.emplace(state->value); });
    Subscription subscription = List::subscriptionFor(state->subscribers, entry);
    if (entry->active) entry->callback(*current);
    return subscription;
  }

  std::shared_ptr<State> m_state;
};

// A pass-through subject: values go to the subscribers of the moment, on the
// sending thread; there is no current value.
template <class T>
class Signal {
 public:
  using Callback = std::function<void(const T&)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void send(const T& value) {
    m_subscribers->send(value, [] {});
  }

  [[nodiscard]] Subscription subscribe(Callback callback) const {
    return subscribeTo(m_subscribers, std::move(callback));
  }

  Publisher<T> publisher() const {
    return Publisher<T>(
        [list = m_subscribers](Callback callback) { return subscribeTo(list, std::move(callback)); });
  }

 private:
  using List = detail::SubscriberList<T>;

  static Subscription subscribeTo(const std::shared_ptr<List>& list, Callback callback) {
    auto entry = list->add(std::move(callback), [] {});
    return List::subscriptionFor(list, entry);
  }

  std::shared_ptr<List> m_subscribers = std::make_shared<List>();
};

}  // namespace platform
