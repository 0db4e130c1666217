#include "services/local-changes/LocalChangesDiffResolver.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Logging.h"
#include "services/common/RequestRepository.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace vantry {

namespace {

// The deltas of an answer's parts that the sender has not sent yet. The
// patch maker adds each part as it is made and goes on; the sender takes
// all that waits at once, so that a part leaves as soon as the sender is
// free, and the maker never waits for the encoding and the transport.
class Outbox {
 public:
  // Whether the outbox was empty: then the caller has the sender come.
  bool add(std::span<const Delta> part) {
    std::vector<Delta> copy(part.begin(), part.end());
    const std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_pending.empty();
    m_pending.insert(m_pending.end(), std::make_move_iterator(copy.begin()),
                     std::make_move_iterator(copy.end()));
    m_given += copy.size();
    return wasEmpty;
  }
  // The index in the whole list of the first delta waiting, and the deltas
  // waiting, which leave the outbox.
  std::pair<std::uint64_t, std::vector<Delta>> take() {
    const std::lock_guard lock(m_mutex);
    return {m_given - m_pending.size(), std::exchange(m_pending, {})};
  }
  // How many deltas were added in all.
  std::uint64_t given() const {
    const std::lock_guard lock(m_mutex);
    return m_given;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Delta> m_pending;
  std::uint64_t m_given = 0;
};

// What a delta weighs in the making of its answer: its lines, and one for
// the delta.
std::size_t weight(const Delta& delta) {
  std::size_t lines = 1;
  for (const Hunk& hunk : delta.patch.hunks) lines += hunk.lines.size();
  return lines;
}

}  // namespace

// The answers of the parts are made on several threads at once, a share of
// the lines each (a folder of large files would hold up one thread), on the
// global pool, beside the patch workers' parallel pool; this thread makes
// the first share and sends them in order.
void LocalChangesDiffResolver::sendParts(std::span<const Delta> deltas, std::uint64_t offset,
                                         std::uint64_t answer, const Completion& completion) {
  if (deltas.empty()) return;
  std::size_t total = 0;
  for (const Delta& delta : deltas) total += weight(delta);
  const std::size_t shares = std::clamp<std::size_t>(deltas.size() / kPartLength, 1, kPartMakers);
  std::vector<std::size_t> starts{0};
  std::size_t held = 0;
  for (std::size_t index = 0; index + 1 < deltas.size() && starts.size() < shares; ++index) {
    held += weight(deltas[index]);
    if (held * shares >= total * starts.size()) starts.push_back(index + 1);
  }
  const auto make = [&, offset, answer](std::size_t share) {
    const std::size_t begin = starts[share];
    const std::size_t end = share + 1 < starts.size() ? starts[share + 1] : deltas.size();
    return completion(deltas.subspan(begin, end - begin), DiffResolverStatus::visibleLines,
                      Part{answer, offset + begin});
  };
  std::vector<QFuture<Send>> others;
  for (std::size_t share = 1; share < starts.size(); ++share)
    others.push_back(QtConcurrent::run(QThreadPool::globalInstance(), make, share));
  make(0)();
  // A share the pool has not begun is made here.
  for (QFuture<Send>& other : others) other.result()();
}

LocalChangesDiffResolver& LocalChangesDiffResolver::shared() {
  static LocalChangesDiffResolver* resolver = new LocalChangesDiffResolver();
  return *resolver;
}

LocalChangesDiffResolver::LocalChangesDiffResolver()
    : m_queue(QStringLiteral("com.quendar.vantry.Worktally.LocalChangesDiffResolver")),
      m_sender(QStringLiteral("com.quendar.vantry.Worktally.LocalChangesDiffResolver.sender")),
      m_nextTask(std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count())) {}

void LocalChangesDiffResolver::resolve(const QString& repositoryPath, std::int64_t numberOfContextLines,
                                       Completion completion, Failure failed) {
  m_queue.async([this, repositoryPath, numberOfContextLines, completion = std::move(completion),
                 failed = std::move(failed)]() mutable {
    resolveOnQueue(repositoryPath, numberOfContextLines, std::move(completion), std::move(failed));
  });
}

void LocalChangesDiffResolver::resolveOnQueue(const QString& repositoryPath,
                                              std::int64_t numberOfContextLines, Completion completion,
                                              Failure failed) {
  std::shared_ptr<Repository> repository;
  try {
    repository = RequestRepository::open(repositoryPath, true);
  } catch (const std::exception& error) {
    logError(nullptr, "Failed to open the repository at %{public}@: %{public}@", repositoryPath,
             RequestRepository::describe(error));
    m_sender.async([failed = std::move(failed), failure = DiffFailure::of(error)] { failed(failure); });
    return;
  }
  if (!repository) {
    logError(nullptr, "No repository at %{public}@", repositoryPath);
    m_sender.async([failed = std::move(failed),
                    failure = DiffFailure(DiffFailure::Kind::other, QString(), repositoryPath,
                                          QStringLiteral("no repository"))] { failed(failure); });
    return;
  }

  if (const auto running = m_tasks.constFind(repositoryPath); running != m_tasks.constEnd()) {
    platform::CancellationToken(running->token).cancel();
  }
  const Task task{m_nextTask++, platform::CancellationToken()};
  m_tasks.insert(repositoryPath, task);

  QThreadPool::globalInstance()->start([this, repositoryPath, numberOfContextLines, repository, task,
                                        completion = std::move(completion), failed = std::move(failed)] {
    const platform::CancellationToken::Scope cancellation(task.token);
    const Preferences::ContextLinesScope contextLines(numberOfContextLines);
    const auto outbox = std::make_shared<Outbox>();
    std::shared_ptr<const std::vector<Delta>> deltas;
    std::optional<DiffFailure> failure;
    try {
      if (const std::shared_ptr<Diff> diff = workspaceDiff(repository)) {
        sendFirstScreen(*diff, repository, completion);
        deltas = diff->sharedDeltas(kPartLength, [&](std::span<const Delta> part) {
          // Copied: the list the part lies in is still being filled.
          if (outbox->add(part))
            m_sender.async([outbox, completion, serial = task.serial] {
              auto [offset, pending] = outbox->take();
              sendParts(pending, offset, serial, completion);
            });
        });
      } else if (!task.token.isCancelled()) {
        deltas = std::make_shared<const std::vector<Delta>>();
      }
    } catch (const IndexFormError& error) {
      // A form of index the user chose, not a fault: the window says how to
      // turn it off.
      failure = DiffFailure::of(error);
      logDebug(nullptr, "The index of %{public}@ is not read: %{public}@", repositoryPath,
               failure->description());
    } catch (const std::exception& error) {
      failure = DiffFailure::of(error);
      logError(nullptr, "Failed to compute the local changes of %{public}@: %{public}@", repositoryPath,
               failure->description());
    }
    m_queue.async([this, repositoryPath, serial = task.serial] { finished(repositoryPath, serial); });
    // A superseded task's failure may be its cancellation's: the newer
    // task answers.
    if (failure && !task.token.isCancelled())
      return m_sender.async([failed, failure = *failure] { failed(failure); });
    // A superseded task with no diff has nothing to tell: an empty list
    // would read as a clean working copy.
    if (!deltas) return;
    // After the parts, which the sender sent by then: every delta the
    // outbox was given went out in a part before this runs.
    m_sender.async([completion, deltas, sent = outbox->given(), serial = task.serial] {
      if (sent == 0)
        completion(*deltas, DiffResolverStatus::full, std::nullopt)();
      else
        completion(std::span<const Delta>(*deltas).subspan(sent), DiffResolverStatus::full,
                   Part{serial, sent})();
    });
  });
}

// A diff longer than a screen: its first files go out at once, so that the
// application shows them while the rest is read. A failure here leaves the
// whole answer to tell it.
void LocalChangesDiffResolver::sendFirstScreen(Diff& diff, const std::shared_ptr<Repository>& repository,
                                               const Completion& completion) {
  std::optional<Diff::LoadResult> first;
  try {
    first = diff.truncatedDeltas(kFirstScreenLineCount, repository);
  } catch (const std::exception& error) {
    logDebug(nullptr, "No first screen of the local changes: %{public}@", RequestRepository::describe(error));
    return;
  }
  if (!first || std::get<2>(*first) != DiffResolverStatus::visibleLines) return;
  m_sender.async([completion, deltas = std::get<0>(std::move(*first))] {
    completion(deltas, DiffResolverStatus::visibleLines, std::nullopt)();
  });
}

void LocalChangesDiffResolver::finished(const QString& repositoryPath, std::uint64_t task) {
  const auto entry = m_tasks.constFind(repositoryPath);
  if (entry != m_tasks.constEnd() && entry->serial == task) m_tasks.erase(entry);
}

}  // namespace vantry
