#pragma once

#include <QString>

#include <concepts>
#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vantry {

// A failed libgit2 call: the status it returned and libgit2's last error
// message of the calling thread (the empty text when there was none or it
// was not valid UTF-8).
class LibGitError : public std::exception {
 public:
  LibGitError(std::optional<std::int64_t> code, std::optional<QString> message);

  const std::optional<std::int64_t>& code() const { return m_code; }
  const std::optional<QString>& message() const { return m_message; }
  const char* what() const noexcept override { return m_what.c_str(); }

  // The failure sequence for a call that returned `status` (not 0): copies
  // and clears libgit2's last error, logs "libgit error: ", the operation
  // that failed (the calling function), the status and the message (shown,
  // its paths redacted) and returns the error value. It must run on the
  // calling thread directly after the call.
  // Nothing else in the layer reads git_error_last.
  static LibGitError fromFailedCall(int status, std::source_location where = std::source_location::current());
  // The same, logging libgit2's message with `logFormat` (one text
  // placeholder, marked as platform::formatLogMessage reads it).
  static LibGitError fromFailedCall(int status, std::string_view logFormat);

  // The throwing form: returns for 0, throws the sequence's error otherwise.
  static void check(int status, std::source_location where = std::source_location::current()) {
    if (status != 0) throw fromFailedCall(status, where);
  }
  // The same for a body that makes one libgit2 call and returns its status.
  // libgit2's last error is cleared first, so that a message left by an
  // earlier call that nobody checked is not taken for the body's.
  template <class F>
  requires std::invocable<F&>
  static void check(F&& body, std::source_location where = std::source_location::current()) {
    clearLastError();
    check(static_cast<int>(body()), where);
  }

  // The logging form: true for 0; otherwise runs the sequence and answers
  // false, so that the caller returns its empty result.
  static bool succeeded(int status, std::source_location where = std::source_location::current()) {
    if (status == 0) return true;
    fromFailedCall(status, where);
    return false;
  }

  // The throwing form for a peel, whose GIT_EPEEL or GIT_EINVALIDSPEC is no
  // fault of the repository: the object leads to no object of the asked
  // kind (a tag of a blob, as a project's signing key is). Those are noted
  // at debug level only and thrown without the failure sequence's log; any
  // other status is checked as `check` does.
  static void checkPeel(int status, std::source_location where = std::source_location::current());

  // The form for a look-up whose GIT_ENOTFOUND is an answer, not a failure
  // (a configuration value that is not set): true for 0; for GIT_ENOTFOUND
  // libgit2's error is cleared and noted at debug level only; any other
  // status runs the sequence. Answers whether the value was found.
  static bool found(int status, std::source_location where = std::source_location::current());

  // The calling function of `where` as a reader names it: qualified, without
  // its return type, parameters or the project's namespace
  // ("Config::string").
  static QString operationName(const std::source_location& where);

 private:
  // git_error_clear, kept out of this header.
  static void clearLastError();

  std::optional<std::int64_t> m_code;
  std::optional<QString> m_message;
  std::string m_what;
};

// Runs a body that makes exactly one libgit2 call; throws LibGitError when
// it returns anything but 0.
template <class F>
void callLibGit(F&& body, std::source_location where = std::source_location::current()) {
  LibGitError::check(std::forward<F>(body), where);
}

namespace detail {
// The optional that tryLibGit gives for a body's result.
template <class T>
struct TryLibGitResult {
  using type = std::optional<T>;
};
template <class T>
struct TryLibGitResult<std::optional<T>> {
  using type = std::optional<T>;
};
}  // namespace detail

// The non-throwing form of a body that throws LibGitError, for callers that
// only want to know whether it worked; the failure sequence has logged the
// error already. A body that returns nothing gives whether it succeeded; one
// that returns an optional gives that optional, none when it threw; any
// other gives its result as an optional.
template <class F>
auto tryLibGit(F&& body) {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    try {
      body();
      return true;
    } catch (const LibGitError&) {
      return false;
    }
  } else {
    using Optional = typename detail::TryLibGitResult<std::decay_t<Result>>::type;
    try {
      return Optional(body());
    } catch (const LibGitError&) {
      return Optional();
    }
  }
}

}  // namespace vantry
