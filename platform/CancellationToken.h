#pragma once

#include <atomic>
#include <memory>
#include <optional>

namespace platform {

// A shared cancellation flag. Copies share the flag: the caller keeps one and
// hands another to the work, which tests it where it may stop early.
//
// A task installs its token for the thread that runs it with a `Scope`;
// `current()` then answers it to any code on that thread. Code that runs
// outside any task sees no token and is never cancelled.
class CancellationToken {
 public:
  CancellationToken();

  // Sets the flag; every copy of this token sees it from then on.
  void cancel();
  bool isCancelled() const;

  // The token installed for the calling thread, or none outside a task.
  static std::optional<CancellationToken> current();
  // Whether the task running on the calling thread has been cancelled; false
  // outside a task.
  static bool isCurrentCancelled();

  // Installs a token for the calling thread (below).
  class Scope;

 private:
  std::shared_ptr<std::atomic<bool>> m_flag;
};

// Installs a token for the calling thread for the lifetime of the scope and
// restores the one installed before (scopes nest). A scope is destroyed on
// the thread that made it.
class CancellationToken::Scope {
 public:
  explicit Scope(CancellationToken token);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  std::optional<CancellationToken> m_previous;
};

}  // namespace platform
