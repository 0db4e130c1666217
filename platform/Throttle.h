#pragma once

#include "platform/MainThreadTimedFilter.h"

namespace platform {

struct ThrottlePolicy {
  bool latest;

  template <class State, class T>
  void receive(T value, State& state) {
    if (!state.timer.isActive()) {
      state.timer.start();
      if (state.output) state.output(value);
    } else if (latest || !state.pending) {
      state.pending = std::move(value);
    }
  }
  template <class State>
  void timerEnded(State& state) {
    if (!state.pending) return;
    state.timer.start();
    state.flush();
  }
};

// Passes at most one value per `interval` to `output`, on the main thread.
// A value that arrives while no interval is running passes at once and starts
// one; of the values that arrive during an interval, the last (`latest`
// true) or the first (`latest` false) passes when it ends and starts the next
// one. An interval without values ends the throttling until the next value.
// `send` may be called from any thread; `output` is never called after
// destruction.
template <class T>
class Throttle : public MainThreadTimedFilter<T, ThrottlePolicy> {
 public:
  Throttle(std::chrono::milliseconds interval, bool latest,
           typename MainThreadTimedFilter<T, ThrottlePolicy>::Output output)
      : MainThreadTimedFilter<T, ThrottlePolicy>(interval, ThrottlePolicy{latest}, std::move(output)) {}
};

}  // namespace platform
