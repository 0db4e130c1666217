#pragma once

#include "platform/CancellationToken.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>
#include <utility>

namespace vantry {

// The pool the parallel maps run on: at most kMaxThreads threads, apart from
// the global pool, so that a task that waits on the global pool for its map
// never takes a thread the map needs, and a map never crowds out the tasks.
class ParallelPool {
 public:
  // Beyond this many threads the file-system and libgit2 work of the maps
  // gains nothing.
  static constexpr int kMaxThreads = 8;

  static QThreadPool& instance();
};

// Starts `body(item)` for every item of `items`, in parallel, and answers
// the future that finishes when every call has returned. `items` is a
// container with random-access iterators that the caller keeps alive and
// leaves unchanged until then; each call gets an item of its own, so calls
// share nothing through it. The calling task's cancellation token is
// installed for every call (CancellationToken::current()). `body` must not
// throw.
template <class Container, class F>
QFuture<void> startParallelMap(Container& items, F body) {
  const std::optional<platform::CancellationToken> token = platform::CancellationToken::current();
  return QtConcurrent::map(&ParallelPool::instance(), items.begin(), items.end(),
                           [token, body = std::move(body)](auto& item) {
                             if (!token) return body(item);
                             const platform::CancellationToken::Scope scope(*token);
                             body(item);
                           });
}

// The same, returning when every call has returned.
template <class Container, class F>
void parallelMap(Container& items, F body) {
  startParallelMap(items, std::move(body)).waitForFinished();
}

}  // namespace vantry
