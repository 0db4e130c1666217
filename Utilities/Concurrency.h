#pragma once

#include "platform/DispatchQueue.h"

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantry {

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
