#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// What Throttle and Debounce share: a single-shot timer on the main thread,
// values from other threads carried there first, and an output that is never
// called once the filter is destroyed. `Policy` decides what a value and the
// timer's end do, through `receive(value, filter)` and `timerEnded(filter)`.
//
// Made on the main thread; destroyed anywhere.
template <class T, class Policy>
class MainThreadTimedFilter {
 public:
  using Output = std::function<void(const T&)>;

  MainThreadTimedFilter(std::chrono::milliseconds interval, Policy policy, Output output)
      : m_state(std::make_shared<State>(interval, std::move(policy), std::move(output))) {
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer,
                     [weak = std::weak_ptr<State>(m_state)] {
                       if (auto state = weak.lock(); state && !state->stopped)
                         state->policy.timerEnded(*state);
                     });
  }
  // A sender on another thread that locked a weak reference may be the
  // last owner: the timer is the main thread's, so it is stopped and freed
  // there, and nothing passes meanwhile.
  ~MainThreadTimedFilter() {
    m_state->stopped = true;
    if (QThread::currentThread() == m_state->timer.thread()) {
      m_state->timer.stop();
      m_state->output = nullptr;
      return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = std::move(m_state)] {
          state->timer.stop();
          state->output = nullptr;
        },
        Qt::QueuedConnection);
  }
  MainThreadTimedFilter(const MainThreadTimedFilter&) = delete;
  MainThreadTimedFilter& operator=(const MainThreadTimedFilter&) = delete;

  // Any thread.
  void send(T value) {
    if (QThread::currentThread() == m_state->timer.thread()) {
      m_state->policy.receive(std::move(value), *m_state);
      return;
    }
    QMetaObject::invokeMethod(
        &m_state->timer,
        [weak = std::weak_ptr<State>(m_state), value = std::move(value)]() mutable {
          if (auto state = weak.lock(); state && !state->stopped)
            state->policy.receive(std::move(value), *state);
        },
        Qt::QueuedConnection);
  }

  // The timer, the value waiting and the output, as the policy sees them.
  struct State {
    State(std::chrono::milliseconds interval, Policy filterPolicy, Output send)
        : policy(std::move(filterPolicy)), output(std::move(send)) {
      timer.setSingleShot(true);
      timer.setInterval(interval);
      timer.setTimerType(Qt::PreciseTimer);
      if (auto* app = QCoreApplication::instance()) timer.moveToThread(app->thread());
    }

    // Passes the waiting value on, if there is one; answers whether it did.
    bool flush() {
      if (!pending) return false;
      T value = std::move(*pending);
      pending.reset();
      if (output) output(value);
      return true;
    }

    Policy policy;
    Output output;
    std::atomic<bool> stopped{false};  // the filter is gone
    QTimer timer;
    std::optional<T> pending;
  };

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace platform
