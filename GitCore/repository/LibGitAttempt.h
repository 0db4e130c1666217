#pragma once

#include "GitCore/git/LibGitError.h"

#include <optional>
#include <type_traits>

namespace vantry {

namespace detail {
template <class T>
struct AttemptResult {
  using Type = std::optional<T>;
};
template <class T>
struct AttemptResult<std::optional<T>> {
  using Type = std::optional<T>;
};
template <>
struct AttemptResult<void> {
  using Type = bool;
};
}  // namespace detail

// The non-throwing form of a libgit2 read, for callers that only need its
// value or to know that there is none: the body's result (an optional result
// is not nested), or none when it threw LibGitError. A body without a result
// answers whether it succeeded. The error logged its reason when it was made,
// so nothing is lost by dropping it here.
template <class F>
auto tryLibGit(F&& body) -> typename detail::AttemptResult<std::invoke_result_t<F&>>::Type {
  using R = std::invoke_result_t<F&>;
  try {
    if constexpr (std::is_void_v<R>) {
      body();
      return true;
    } else {
      return body();
    }
  } catch (const LibGitError&) {
    if constexpr (std::is_void_v<R>)
      return false;
    else
      return std::nullopt;
  }
}

}  // namespace vantry
