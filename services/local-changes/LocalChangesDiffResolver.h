#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "platform/CancellationToken.h"
#include "platform/DispatchQueue.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vantry {

class Diff;
class Repository;

// Computes working-copy diffs for every connection of the process. A newer
// request for the same repository path (compared as text, from any
// connection) cancels the diff task of the older one.
//
// Its own operations run one at a time on its serial queue, opening
// repositories included; the diff tasks run concurrently on the shared
// thread pool.
class LocalChangesDiffResolver {
 public:
  using Completion = std::function<void(const std::vector<Delta>& deltas, DiffResolverStatus status)>;

  static LocalChangesDiffResolver& shared();

  // The lines of a first answer: about what a tall window shows.
  static constexpr std::int64_t kFirstScreenLineCount = 200;

  // Returns at once. Opens the repository at `repositoryPath` and starts its
  // diff task, whose diff options use `numberOfContextLines`; `completion`
  // runs on the task with the deltas and `full`. When the diff has more
  // than kFirstScreenLineCount lines, it runs first with the deltas, in
  // display order, up to the one that passes that count and
  // `visibleLines`. A failure (no repository, opening or diffing throws)
  // is logged and the request ends without a full completion; so does a
  // task cancelled before it had a diff.
  void resolve(const QString& repositoryPath, std::int64_t numberOfContextLines, Completion completion);

 private:
  LocalChangesDiffResolver();

  void resolveOnQueue(const QString& repositoryPath, std::int64_t numberOfContextLines,
                      Completion completion);
  static void sendFirstScreen(Diff& diff, const std::shared_ptr<Repository>& repository,
                              const Completion& completion);
  void finished(const QString& repositoryPath, std::uint64_t task);

  struct Task {
    std::uint64_t serial;
    platform::CancellationToken token;
  };

  platform::DispatchQueue m_queue;
  // The diff task last started for each path, while it runs. Only touched
  // on m_queue.
  QHash<QString, Task> m_tasks;
  std::uint64_t m_nextTask = 1;
};

}  // namespace vantry
