#pragma once

#include "GitCore/repository/BackgroundTask.h"
#include "GitCore/repository/PublisherOperators.h"
#include "platform/CancellationToken.h"
#include "platform/DispatchQueue.h"
#include "platform/Published.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// A state recomputed off the main thread for every input its publisher
// delivers, and published on the main thread. A newer input cancels the
// computation in progress: that one runs on, but its result is dropped
// unless it had passed its cancellation test already. One computation runs
// at a time: the newest input that came meanwhile is computed once it ends,
// and the ones it replaced are not. While a long read holds the repository
// lock, every computation waits for it on a pool thread; more of them would
// fill the pool, and Qt paints with the same pool. What a computation needs
// of the objects that live on the main thread (C) is read there as it
// starts: a computation never waits for the main thread, whose painting may
// wait for the pool.
//
// Held by shared_ptr: make it with std::make_shared and call start() once,
// which subscribes to createStatePublisher().
template <class S, class I, class C>
class StateTracker : public std::enable_shared_from_this<StateTracker<S, I, C>> {
 public:
  using State = S;
  using InputState = I;

  virtual ~StateTracker() = default;
  StateTracker(const StateTracker&) = delete;
  StateTracker& operator=(const StateTracker&) = delete;

  // The current state; read on the main thread.
  S state() const { return m_state.value(); }
  // The current state first, then each assigned one, on the main thread.
  platform::Publisher<S> statePublisher() const { return m_state.publisher(); }
  // Sent on the main thread just before every assignment of the state.
  platform::Publisher<bool> objectWillChange() const { return m_objectWillChange.publisher(); }

  // The current input computed on demand; the base has none.
  virtual std::optional<I> currentInputState() const { return std::nullopt; }

  // Subscribes to the input publisher; called once after construction, on
  // the main thread.
  void start() {
    std::weak_ptr<StateTracker> weak = this->weak_from_this();
    m_updater = publishers::receiveOnMain(createStatePublisher()).subscribe([weak](const I& input) {
      if (auto self = weak.lock()) self->compute(input);
    });
  }

  // Recomputes from currentInputState() (main thread); `done` runs on the
  // main thread once the result is assigned or dropped.
  void update(std::function<void()> done = {}) {
    if (m_updateTask) m_updateTask->cancel();
    const std::optional<I> input = currentInputState();
    if (!input) {
      if (done) done();
      return;
    }
    compute(*input, std::move(done));
  }

 protected:
  explicit StateTracker(S initialState) : m_state(std::move(initialState)) {}

  // Read on the main thread as a computation of `createState` starts.
  virtual C mainThreadContext() const = 0;
  // The new state for `input`, or none for no new state. Runs on a worker
  // thread.
  virtual std::optional<S> createState(const I& input, const C& context) = 0;
  virtual platform::Publisher<I> createStatePublisher() = 0;

 private:
  void compute(const I& input, std::function<void()> done = {}) {
    if (m_updateTask) m_updateTask->cancel();
    if (m_isComputing) {
      m_pendingInput = input;
      if (done) m_pendingDone.push_back(std::move(done));
      return;
    }
    m_isComputing = true;
    platform::CancellationToken token;
    m_updateTask = token;
    std::weak_ptr<StateTracker> weak = this->weak_from_this();
    runDetached(token, [weak, input, context = mainThreadContext(), token, done = std::move(done)]() mutable {
      std::shared_ptr<StateTracker> self = weak.lock();
      std::optional<S> result = self ? self->createState(input, context) : std::nullopt;
      const bool publish = result && !token.isCancelled();
      // The tracker and the context are handed back to the main thread so
      // that they are never released on a worker.
      platform::DispatchQueue::main().async([self = std::move(self), context = std::move(context),
                                             result = std::move(result), publish,
                                             done = std::move(done)]() mutable {
        if (self) {
          self->m_isComputing = false;
          if (publish) {
            self->m_objectWillChange.send(true);
            self->m_state.send(std::move(*result));
          }
        }
        if (done) done();
        if (self) self->computePending();
      });
    });
  }

  void computePending() {
    if (!m_pendingInput) return;
    const I input = *std::exchange(m_pendingInput, std::nullopt);
    std::vector<std::function<void()>> waiting = std::exchange(m_pendingDone, {});
    compute(
        input, waiting.empty() ? std::function<void()>() : [waiting = std::move(waiting)] {
          for (const std::function<void()>& done : waiting) done();
        });
  }

  std::optional<platform::Subscription> m_updater;
  platform::Published<S> m_state;
  platform::Signal<bool> m_objectWillChange;
  std::optional<platform::CancellationToken> m_updateTask;
  bool m_isComputing = false;
  std::optional<I> m_pendingInput;
  // The callers of update() whose input waits in m_pendingInput.
  std::vector<std::function<void()>> m_pendingDone;
};

}  // namespace vantry
