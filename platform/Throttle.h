#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// Passes at most one value per `interval` to `output`, on the main thread.
// A value that arrives while no interval is running passes at once and starts
// one; of the values that arrive during an interval, the last (`latest`
// true) or the first (`latest` false) passes when it ends and starts the next
// one. An interval without values ends the throttling until the next value.
//
// `send` may be called from any thread; values sent from other threads reach
// the main thread first. Made and destroyed on the main thread; `output` is
// never called after destruction.
template <class T>
class Throttle {
 public:
  using Output = std::function<void(const T&)>;

  Throttle(std::chrono::milliseconds interval, bool latest, Output output)
      : m_state(std::make_shared<State>(interval, latest, std::move(output))) {
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer,
                     [weak = std::weak_ptr<State>(m_state)] {
                       if (auto state = weak.lock()) state->intervalEnded();
                     });
  }
  ~Throttle() {
    m_state->timer.stop();
    m_state->output = nullptr;
  }
  Throttle(const Throttle&) = delete;
  Throttle& operator=(const Throttle&) = delete;

  void send(T value) {
    if (QThread::currentThread() == m_state->timer.thread()) {
      m_state->receive(std::move(value));
      return;
    }
    QMetaObject::invokeMethod(
        &m_state->timer,
        [weak = std::weak_ptr<State>(m_state), value = std::move(value)]() mutable {
          if (auto state = weak.lock()) state->receive(std::move(value));
        },
        Qt::QueuedConnection);
  }

 private:
  struct State {
    State(std::chrono::milliseconds interval, bool latest, Output output)
        : latest(latest), output(std::move(output)) {
      timer.setSingleShot(true);
      timer.setInterval(interval);
      timer.setTimerType(Qt::PreciseTimer);
      if (auto* app = QCoreApplication::instance()) timer.moveToThread(app->thread());
    }

    void receive(T value) {
      if (!timer.isActive()) {
        timer.start();
        if (output) output(value);
      } else if (latest || !pending) {
        pending = std::move(value);
      }
    }

    void intervalEnded() {
      if (!pending) return;
      T value = std::move(*pending);
      pending.reset();
      timer.start();
      if (output) output(value);
    }

    const bool latest;
    Output output;
    QTimer timer;
    std::optional<T> pending;
  };

  std::shared_ptr<State> m_state;
};

}  // namespace platform
