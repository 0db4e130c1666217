#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// A serial queue: work items run one at a time, in the order they were
// submitted, on the queue's own worker thread. `main()` is the queue of the
// thread that runs the Qt event loop (the QCoreApplication's thread).
//
// The worker thread starts with the queue and ends when the queue is
// destroyed; the destructor runs every item already due before it returns and
// drops delayed items whose time has not come. Destroying a queue from inside
// one of its own items is a programming error.
class DispatchQueue {
 public:
  using Work = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  explicit DispatchQueue(QString label);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  // The queue of the main thread. Work posted here runs from the Qt event
  // loop, so a process without a GUI must run a QCoreApplication loop.
  // Work posted (async, asyncAfter) without an application, or once its
  // destruction has begun, is dropped and logged at debug level; `sync`
  // then stops the program, as its caller waits for a result.
  static DispatchQueue& main();

  // The queue whose item is running on the calling thread, or null.
  static DispatchQueue* current();
  static bool isMainThread();

  const QString& label() const { return m_label; }
  bool isCurrent() const;

  void async(Work work);
  void asyncAfter(std::chrono::milliseconds delay, Work work);

  // Runs `work` on the queue and waits for it. Calling it from the queue
  // itself would wait forever, so that stops the program.
  void sync(const Work& work);

  // `sync` for work the main thread may no longer run: once the
  // application has begun to end (a pool thread finishing while it waits
  // for its pool, say), `work` is not run and false is answered instead of
  // stopping the program or waiting for ever. Other queues run `work`.
  bool syncWhileRunning(const Work& work);

  // How many sections the calling thread is in that must not wait for the
  // main thread (a repository's lock, which main-thread work may wait
  // for). Debug builds stop at a wait for the main thread made inside one.
  static int& mainWaitForbiddingDepth();

  // `sync` with a result; an exception thrown by `fn` reaches the caller.
  template <class F>
  auto syncResult(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
      sync([&] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      });
      if (error) std::rethrow_exception(error);
    } else {
      std::optional<R> result;
      sync([&] {
        try {
          result.emplace(fn());
        } catch (...) {
          error = std::current_exception();
        }
      });
      if (error) std::rethrow_exception(error);
      return std::move(*result);
    }
  }

 private:
  struct MainTag {};
  explicit DispatchQueue(MainTag);
  class Worker;

  QString m_label;
  bool m_isMain = false;
  std::unique_ptr<Worker> m_worker;
};

// Counts outstanding work; `notify` runs once the count falls to zero.
class DispatchGroup {
 public:
  DispatchGroup();
  void enter();
  void leave();
  // Submits `work` to `queue` as a member of this group.
  void async(DispatchQueue& queue, DispatchQueue::Work work);
  // Waits until the count is zero; answers false when `timeout` passed first.
  bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Runs `work` on `queue` when the count is zero (at once if it is now).
  void notify(DispatchQueue& queue, DispatchQueue::Work work);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
