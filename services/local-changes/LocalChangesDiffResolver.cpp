#include "services/local-changes/LocalChangesDiffResolver.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Logging.h"
#include "services/common/RequestRepository.h"

#include <QThreadPool>

#include <chrono>

namespace vantry {

LocalChangesDiffResolver& LocalChangesDiffResolver::shared() {
  static LocalChangesDiffResolver* resolver = new LocalChangesDiffResolver();
  return *resolver;
}

LocalChangesDiffResolver::LocalChangesDiffResolver()
    : m_queue(QStringLiteral("com.quendar.vantry.Worktally.LocalChangesDiffResolver")),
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
    failed(DiffFailure::of(error));
    return;
  }
  if (!repository) {
    logError(nullptr, "No repository at %{public}@", repositoryPath);
    failed(DiffFailure(DiffFailure::Kind::other, QString(), repositoryPath, QStringLiteral("no repository")));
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
    std::shared_ptr<const std::vector<Delta>> deltas;
    // The deltas that went out in parts, which the list returned starts
    // with.
    std::uint64_t sent = 0;
    std::optional<DiffFailure> failure;
    try {
      if (const std::shared_ptr<Diff> diff = workspaceDiff(repository)) {
        sendFirstScreen(*diff, repository, completion);
        deltas = diff->sharedDeltas(kPartLength, [&](std::span<const Delta> part) {
          completion(part, DiffResolverStatus::visibleLines, Part{task.serial, sent});
          sent += part.size();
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
    if (failure && !task.token.isCancelled()) return failed(*failure);
    // A superseded task with no diff has nothing to tell: an empty list
    // would read as a clean working copy.
    if (!deltas) return;
    if (sent == 0)
      completion(*deltas, DiffResolverStatus::full, std::nullopt);
    else
      completion(std::span<const Delta>(*deltas).subspan(sent), DiffResolverStatus::full,
                 Part{task.serial, sent});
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
  if (first && std::get<2>(*first) == DiffResolverStatus::visibleLines)
    completion(std::get<0>(*first), DiffResolverStatus::visibleLines, std::nullopt);
}

void LocalChangesDiffResolver::finished(const QString& repositoryPath, std::uint64_t task) {
  const auto entry = m_tasks.constFind(repositoryPath);
  if (entry != m_tasks.constEnd() && entry->serial == task) m_tasks.erase(entry);
}

}  // namespace vantry
