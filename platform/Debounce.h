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

// Passes a value to `output`, on the main thread, once `interval` has gone
// by without a newer one; each value restarts the wait and replaces the one
// waiting.
//
// `send` may be called from any thread; values sent from other threads reach
// the main thread first. Made and destroyed on the main thread; `output` is
// never called after destruction.
template <class T>
class Debounce {
 public:
  using Output = std::function<void(const T&)>;

  Debounce(std::chrono::milliseconds interval, Output output)
      : m_state(std::make_shared<State>(interval, std::move(output))) {
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer,
                     [weak = std::weak_ptr<State>(m_state)] {
                       if (auto state = weak.lock()) state->fire();
                     });
  }
  ~Debounce() {
    m_state->timer.stop();
    m_state->output = nullptr;
  }
  Debounce(const Debounce&) = delete;
  Debounce& operator=(const Debounce&) = delete;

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
    State(std::chrono::milliseconds interval, Output output) : output(std::move(output)) {
      timer.setSingleShot(true);
      timer.setInterval(interval);
      timer.setTimerType(Qt::PreciseTimer);
      if (auto* app = QCoreApplication::instance()) timer.moveToThread(app->thread());
    }

    void receive(T value) {
      pending = std::move(value);
      timer.start();
    }

    void fire() {
      if (!pending) return;
      T value = std::move(*pending);
      pending.reset();
      if (output) output(value);
    }

    Output output;
    QTimer timer;
    std::optional<T> pending;
  };

  std::shared_ptr<State> m_state;
};

}  // namespace platform
