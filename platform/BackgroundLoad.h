#pragma once

#include "platform/CancellationToken.h"
#include "platform/DispatchQueue.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// Runs `work` on the shared pool (QThreadPool::globalInstance()) with `token`
// installed as the worker thread's current token, so that engines deep in
// the work check it through CancellationToken::isCurrentCancelled() without
// being handed it. The one way work is sent to the pool with a token.
void runOnPool(CancellationToken token, std::function<void()> work);

// The load slot of one owner (a window controller, a view): `start` runs
// its work on the shared pool and hands the result to `done` on the main
// thread. The slot holds one load: a new start cancels the load in flight,
// and a load that was cancelled, superseded or whose owner is gone never
// reaches `done`, however late its work ends. Work that sees the token
// cancelled may stop early and return anything; it is dropped. The work
// must not throw: it reports its failures in its result.
//
// Created, started, cancelled and destroyed on the main thread; the owner
// lives there too. Destroying the slot cancels its load, so a member slot
// stops its owner's load when the owner goes.
class BackgroundLoad {
 public:
  explicit BackgroundLoad(QObject* owner) : m_owner(owner) {}
  ~BackgroundLoad() { cancel(); }
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  // Cancels the load in flight and starts `work()` (any thread, token
  // installed); `done(result)` follows on the main thread. `done` may start
  // the next load of the same slot.
  template <class Work, class Done>
  void start(Work work, Done done);

  // Cancels the load in flight, if any; its result is dropped.
  void cancel();
  bool isRunning() const { return m_inFlight.has_value(); }

 private:
  QPointer<QObject> m_owner;
  std::optional<CancellationToken> m_inFlight;
};

template <class Work, class Done>
void BackgroundLoad::start(Work work, Done done) {
  using Result = std::decay_t<std::invoke_result_t<Work&>>;
  cancel();
  const CancellationToken token;
  m_inFlight = token;
  // The slot is reached only after the owner and the token were checked on
  // the main thread: the slot cancels its token before it goes.
  runOnPool(token, [this, owner = m_owner, token, work = std::move(work), done = std::move(done)]() mutable {
    if (token.isCancelled()) return;
    auto result = std::make_shared<Result>(work());
    if (token.isCancelled()) return;
    DispatchQueue::main().async([this, owner, token, result, done]() mutable {
      if (!owner || token.isCancelled()) return;
      // Forgotten first, so that `done` can start the next load.
      m_inFlight.reset();
      done(std::move(*result));
    });
  });
}

}  // namespace platform
