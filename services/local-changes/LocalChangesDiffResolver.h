#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "platform/CancellationToken.h"
#include "platform/DispatchQueue.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
  using Part = LocalChangesDiffWrapper::Part;
  // What sends an answer made.
  using Send = std::function<void()>;
  // Makes the answer of `deltas` and gives back what sends it; called on
  // several threads at once, while the sends run one at a time.
  using Completion =
      std::function<Send(std::span<const Delta> deltas, DiffResolverStatus status, std::optional<Part> part)>;
  using Failure = std::function<void(const DiffFailure& failure)>;

  static LocalChangesDiffResolver& shared();

  // The lines of a first answer: about what a tall window shows.
  static constexpr std::int64_t kFirstScreenLineCount = 200;
  // The fewest files in a part of an answer sent in parts.
  static constexpr std::size_t kPartLength = 64;
  // The most threads that make the answers of parts at once.
  static constexpr std::size_t kPartMakers = 4;

  // Returns at once. Opens the repository at `repositoryPath` and starts its
  // diff task, whose diff options use `numberOfContextLines`. The answers
  // `completion` makes are sent, and `failed` runs, on the resolver's
  // sender, one at a time and in the order the task gave them, so that the
  // task never waits for an answer to be made and carried; the answers of
  // a part's shares are made on the global pool too. `completion` runs
  // with the deltas and `full`. When the diff has more than kFirstScreenLineCount lines, it
  // runs first with the deltas, in display order, up to the one that
  // passes that count and `visibleLines`, without a part. The whole goes
  // out in parts while its patches are made, so that carrying it overlaps
  // making it: parts of the list in display order numbered with the task,
  // each following the one before and holding every delta made since the
  // sender took the one before, the last `full` and the others
  // `visibleLines` (and run while the patch workers hold the parallel
  // pool); a diff whose patches were all made before the first part goes
  // out whole, without a part. A failure (no repository, opening or
  // diffing throws) is logged and handed to `failed` in place of the full
  // completion; a task cancelled before it had a diff ends with neither.
  // An index in a form libgit2 does not read (IndexFormError) fails as
  // that form's kind, so that the window can say how to turn it off.
  void resolve(const QString& repositoryPath, std::int64_t numberOfContextLines, Completion completion,
               Failure failed);

 private:
  LocalChangesDiffResolver();

  void resolveOnQueue(const QString& repositoryPath, std::int64_t numberOfContextLines, Completion completion,
                      Failure failed);
  void sendFirstScreen(Diff& diff, const std::shared_ptr<Repository>& repository,
                       const Completion& completion);
  // Sends `deltas`, which begin at `offset` of the answer's list, as parts
  // of the answer, in shares of about equal lines: up to kPartMakers, and
  // one for every kPartLength files at most.
  static void sendParts(std::span<const Delta> deltas, std::uint64_t offset, std::uint64_t answer,
                        const Completion& completion);
  void finished(const QString& repositoryPath, std::uint64_t task);

  struct Task {
    std::uint64_t serial;
    platform::CancellationToken token;
  };

  platform::DispatchQueue m_queue;
  // Where every task's answers are encoded and sent.
  platform::DispatchQueue m_sender;
  // The diff task last started for each path, while it runs. Only touched
  // on m_queue.
  QHash<QString, Task> m_tasks;
  // Counted from the system's monotonic clock, so that the numbers grow
  // across the service's restarts too: the application tells a newer
  // answer sent in parts from an older one by them.
  std::uint64_t m_nextTask;
};

}  // namespace vantry
