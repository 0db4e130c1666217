/*
 * Turns repository and reference changes into the step count and branch names of a running rebase.
 * The input publisher pairs the controller's status state with the reference manager's state;
 * createState then asks libgit2 for its rebase and falls back to the text files in git's rebase
 * folder. Both paths fill the same RebaseTrackerState, from which the text methods build the
 * label. Controller and manager are held weakly, so they are locked at each use, and an empty
 * publisher or a null context stands in when they are gone.
 */
#include "GitCore/repository/RebaseTracker.h"

#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Rebase.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "Utilities/Concurrency.h"
#include "Utilities/PathText.h"

#include "GitCore/repository/LocalizedString.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vantry {

namespace {

// An optional sign and digits only; -1 for anything else.
std::int64_t parseStep(const QString& text) {
  // The whole text has to be a number: "12" and "+12" both give 12, while "3 of 5" and empty text
  // give -1.
  static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
  if (!kInteger.match(text).hasMatch()) return -1;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  // Digits can pass the pattern and still not fit in 64 bits; ok is false then.
  return ok ? value : -1;
}

QString branchLabel(const Branch& branch) {
  return Branch::nameWithoutRemote(branch.name(), branch.isRemote());
}

}  // namespace

RebaseTrackerState RebaseTrackerState::fromRebase(const Rebase& rebase) {
  RebaseTrackerState state;
  state.last = rebase.operationCount();
  // The index counts from 0 and the step from 1, with `last` as the cap: of 3 operations, index 0
  // gives 1, index 2 gives 3, and an index of 3 would stay at 3.
  state.next = std::min<std::int64_t>(std::int64_t(rebase.currentOperationIndex()) + 1, state.last);
  state.headName = rebase.origHeadName();
  state.ontoName = rebase.ontoName();
  state.isActive = true;
  return state;
}

std::optional<QString> RebaseTrackerState::progressText() const {
  // Step 2 of 5 gives "(2 of 5)" in the default text. Filling the placeholders one after the other
  // works because a number cannot contain a placeholder itself.
  if (last <= 0) return std::nullopt;
  return localizedString("repository.state.rebasing-progress", "(%1 of %2)",
                         "Short description of the progress of a rebase. Eg: \"(1 of 3)\"")
      .arg(next)
      .arg(last);
}

std::optional<QString> RebaseTrackerState::summary() const {
  if (!isActive) return std::nullopt;
  QString text;
  // Both names go into one arg() call, which fills %1 and %2 in a single pass, so a branch name
  // that happens to contain "%2" is left as it is.
  if (!headName || !ontoName)
    text = QString::fromUtf8("Rebasing\u2026");
  else
    text = localizedString("repository.state.rebasing-with-references", "Rebasing %1 onto %2",
                           "Descriptive summary of state of a repository when a rebase is in progress, with "
                           "references to the branches being rebased. Eg: \"Rebasing dev onto main\"")
               .arg(*headName, *ontoName);
  return text + progressText().value_or(QString());
}

std::shared_ptr<RebaseTracker> RebaseTracker::make(
    const std::shared_ptr<RepositoryController>& repositoryController,
    const std::shared_ptr<ReferenceManager>& referenceManager) {
  auto tracker = std::make_shared<RebaseTracker>(repositoryController, referenceManager);
  // Starting is a step of its own after construction, since a virtual call made from the base
  // constructor would not reach the overrides of this class.
  tracker->start();
  return tracker;
}

RebaseTracker::RebaseTracker(const std::shared_ptr<RepositoryController>& repositoryController,
                             const std::shared_ptr<ReferenceManager>& referenceManager)
    : StateTracker(RebaseTrackerState::inactive()),
      m_repositoryController(repositoryController),
      m_referenceManager(referenceManager) {}

platform::Publisher<RebaseTrackerInputState> RebaseTracker::createStatePublisher() {
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  const std::shared_ptr<ReferenceManager> manager = m_referenceManager.lock();
  // The sources are looked up once, here. If one is missing at this moment, the publisher returned
  // never delivers, even if the source appears later.
  if (!controller || !controller->status() || !manager) return publishers::empty<RebaseTrackerInputState>();
  // No input arrives until both sources have delivered; after that a change of either is paired
  // with the latest value of the other. Repeats are filtered here on the controller's side only.
  return publishers::map(
      publishers::combineLatest(publishers::removeDuplicates(controller->status()->statePublisher()),
                                manager->statePublisher()),
      [](const std::pair<RepositoryControllerState, ReferenceManagerState>& pair) {
        return RebaseTrackerInputState{pair.first, pair.second};
      });
}

// The strong pointer returned keeps the repository alive while createState uses it, even if the
// controller goes away meanwhile.
std::shared_ptr<Repository> RebaseTracker::mainThreadContext() const {
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  return controller ? controller->repository() : nullptr;
}

std::optional<RebaseTrackerState> RebaseTracker::createState(const RebaseTrackerInputState& input,
                                                             const std::shared_ptr<Repository>& repository) {
  // None means that there is no answer, unlike inactive(), which states that no rebase is running.
  if (platform::CancellationToken::isCurrentCancelled()) return std::nullopt;
  // Without a rebase libgit2 can open, the progress files tell.
  if (repository)
    if (const std::optional<Rebase> rebase =
            tryLibGit([&] { return repository->withLock([&] { return repository->openRebase(); }); }))
      return RebaseTrackerState::fromRebase(*rebase);
  // The files count only while the status reports a rebase, so a rebase folder left behind on its
  // own does not show as progress.
  if (!isRebasing(input.repositoryState.repositoryState)) return RebaseTrackerState::inactive();
  if (!repository) return RebaseTrackerState::inactive();
  return stateFromProgressFiles(repository, input);
}

std::optional<QString> RebaseTracker::readFirstFile(const QStringList& names, const QString& folder) {
  for (const QString& name : names) {
    // The opening refused every file here that is no regular one; one
    // swapped in since is passed over, never waited on.
    const std::optional<QByteArray> bytes =
        tryLibGit([&] { return GitFolderFile::read(addSubpath(folder, name)); });
    if (!bytes) continue;
    // The first file that can be read ends the search even when it is empty: the result is then an
    // empty string, not none.
    return QString::fromUtf8(*bytes).trimmed();
  }
  return std::nullopt;
}

RebaseTrackerState RebaseTracker::stateFromProgressFiles(const std::shared_ptr<Repository>& repository,
                                                         const RebaseTrackerInputState& input) {
  const std::optional<QUrl>& dotGit = input.repositoryState.dotGitURL;
  if (!dotGit) return RebaseTrackerState::inactive();
  QString folder;
  // The first folder that exists wins, and every file below is read from that one, so the two are
  // never mixed.
  for (const char* candidate : {"rebase-apply", "rebase-merge"}) {
    const QString path = addSubpath(dotGit->toLocalFile(), QString::fromLatin1(candidate));
    if (QFileInfo::exists(path)) {
      folder = path;
      break;
    }
  }
  if (folder.isEmpty()) return RebaseTrackerState::inactive();

  // Git names the counters "next" and "last" in rebase-apply, "msgnum" and "end" in rebase-merge.
  // Asking for both names spares a case for each folder.
  const std::optional<QString> next =
      readFirstFile({QStringLiteral("next"), QStringLiteral("msgnum")}, folder);
  if (!next) return RebaseTrackerState::inactive();
  const std::optional<QString> last = readFirstFile({QStringLiteral("last"), QStringLiteral("end")}, folder);
  if (!last) return RebaseTrackerState::inactive();
  const std::optional<QString> head = readFirstFile({QStringLiteral("head-name")}, folder);
  if (!head) return RebaseTrackerState::inactive();

  const std::optional<Commit> headCommit = commitOfReference(*repository, *head);
  if (!headCommit) return RebaseTrackerState::inactive();

  RebaseTrackerState state;
  state.next = parseStep(*next);
  state.last = parseStep(*last);
  const ReferenceManagerState& references = input.referenceState;
  // The label comes from a branch found by its commit, not from the text of head-name. The short
  // object id stands in when no branch is found.
  const std::optional<Branch> headBranch = references.firstBranch(*headCommit);
  state.headName = headBranch ? branchLabel(*headBranch) : headCommit->oid().shortRawValue();
  const std::optional<Branch> ontoBranch =
      references.headCommit ? references.firstBranch(*references.headCommit) : std::nullopt;
  state.ontoName = ontoBranch ? branchLabel(*ontoBranch) : QStringLiteral("HEAD");
  // parseStep gives -1 for an unreadable count, so a bad `last` ends up inactive here just as a
  // count of 0 does.
  state.isActive = state.last > 0;
  return state;
}

}  // namespace vantry
