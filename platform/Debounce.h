#pragma once

#include "platform/MainThreadTimedFilter.h"

namespace platform {

struct DebouncePolicy {
  template <class State, class T>
  void receive(T value, State& state) {
    state.pending = std::move(value);
    state.timer.start();
  }
  template <class State>
  void timerEnded(State& state) {
    state.flush();
  }
};

// Passes a value to `output`, on the main thread, once `interval` has gone
// by without a newer one; each value restarts the wait and replaces the one
// waiting. `send` may be called from any thread; `output` is never called
// after destruction.
template <class T>
class Debounce : public MainThreadTimedFilter<T, DebouncePolicy> {
 public:
  Debounce(std::chrono::milliseconds interval,
           typename MainThreadTimedFilter<T, DebouncePolicy>::Output output)
      : MainThreadTimedFilter<T, DebouncePolicy>(interval, DebouncePolicy{}, std::move(output)) {}
};

}  // namespace platform
