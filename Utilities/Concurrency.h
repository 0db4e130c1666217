#pragma once

#include "platform/DispatchQueue.h"

#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantry {

// Runs `fn` on the main thread and waits for it; an exception thrown by `fn`
// reaches the caller. On the main thread `fn` runs inline, so this never
// waits for itself. Once the application has begun to end, the main thread
// may never serve another thread's call: `fn` is then not run, and the
// caller goes on at once. A `fn` without a result gives whether it ran; one
// with a result gives it as an optional, none when `fn` did not run.
template <class F>
auto doOnMainNow(F&& fn) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    if (platform::DispatchQueue::isMainThread()) {
      fn();
      return true;
    }
    std::exception_ptr error;
    const bool ran = platform::DispatchQueue::main().syncWhileRunning([&] {
      try {
        fn();
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
    return ran;
  } else {
    if (platform::DispatchQueue::isMainThread()) return std::optional<R>(fn());
    std::optional<R> result;
    std::exception_ptr error;
    platform::DispatchQueue::main().syncWhileRunning([&] {
      try {
        result.emplace(fn());
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
    return result;
  }
}

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// Runs `fn` only when called on the main thread. Answers `fn`'s result there
// and no value elsewhere (`fn` has not run then). A `fn` that already answers
// an optional gives that optional, not a nested one.
template <class F>
auto doOnMainOrNil(F&& fn) {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "doOnMainOrNil needs a closure that returns a value");
  using Result = std::conditional_t<detail::IsOptional<std::decay_t<R>>::value, std::decay_t<R>,
                                    std::optional<std::decay_t<R>>>;
  if (!platform::DispatchQueue::isMainThread()) return Result();
  return Result(fn());
}

// A lock that the thread holding it may take again; it is released once every
// lock() has been matched by an unlock().
class RecursiveLock {
 public:
  void lock();
  void unlock();
  bool tryLock();

  // Runs `fn` with the lock held and answers its result. The lock is released
  // also when `fn` throws; the exception reaches the caller.
  template <class F>
  auto perform(F&& fn) -> std::invoke_result_t<F&> {
    std::lock_guard<RecursiveLock> guard(*this);
    return fn();
  }

 private:
  std::recursive_mutex m_mutex;
};

}  // namespace vantry
