// The state summary texts of RepositoryController.

#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/LocalizedString.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/RepositoryController.h"
#include "Utilities/PathText.h"

#include <QStringDecoder>

namespace vantry {

namespace {

// The first local, then remote-tracking branch whose tip is `commit`; the
// search ends at the first branch that cannot be peeled.
std::optional<Branch> branchPointingAt(const Repository& repository, const Commit& commit) {
  // Local branches come first so that they win: with main and origin/main both at the commit, the
  // answer is main.
  Repository::BranchLists lists = repository.branchLists();
  QList<Branch> branches = std::move(lists.local);
  branches.append(lists.remote);
  for (const Branch& branch : std::as_const(branches)) {
    std::optional<Reference> reference;
    try {
      reference = repository.withLock([&] { return repository.lookupReference(branch.fullName()); });
    } catch (const LibGitError&) {
      // The lock is free between listing and lookup, so a listed branch may be gone by now. That
      // rules out this one branch only, and the search goes on.
      continue;
    }
    if (!reference) continue;
    try {
      const std::optional<Commit> tip = repository.withLock([&] { return reference->peelToCommit(); });
      if (!tip) return std::nullopt;
      if (tip->oid() == commit.oid()) return branch;
    } catch (const LibGitError&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

// The rebase text comes from the tracker state passed in, while the merge, revert and cherry-pick
// texts are read from the repository at the time of the call. Those reads take the repository
// lock, so the call can wait for another reader.
std::optional<QString> RepositoryController::stateSummary(RepositoryState state,
                                                          const RebaseTrackerState& rebaseState) const {
  switch (state) {
    case RepositoryState::normal:
      return std::nullopt;
    case RepositoryState::merge:
      return mergeSummary();
    case RepositoryState::revert:
    // A sequence shares the text of the single operation; what sets it apart is the count that
    // sequencerRemainingText() adds.
    case RepositoryState::revertSequence:
      return revertSummary();
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
      return cherryPickSummary();
    case RepositoryState::bisect:
      return localizedString(
          "repository.state.bisecting", "Bisecting\u2026",
          "Descriptive summary of state of a repository when a bisect operation is in progress.");
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
      return rebaseState.summary();
    case RepositoryState::applyMailbox:
      return localizedString("repository.state.applying-mailbox", "Applying mailbox\u2026",
                             "Descriptive summary of state of a repository when applying a mailbox patch.");
    case RepositoryState::applyMailboxOrRebase:
      return localizedString(
          "repository.state.applying-mailbox-or-rebasing", "Applying mailbox or rebasing\u2026",
          "Descriptive summary of state of a repository when applying a mailbox patch or rebasing.");
  }
  // Reached only with a value that none of the cases names.
  return std::nullopt;
}

// Falls back to the plain text when there is no repository or MERGE_HEAD gives no commit. With
// MERGE_HEAD at the tip of the local branch feature and main checked out, the result reads
// "Merging feature into main".
QString RepositoryController::mergeSummary() const {
  const QString merging =
      localizedString("repository.state.merging", "Merging\u2026",
                      "Descriptive summary of state of a repository when a merge is in progress.");
  if (!m_repository) return merging;
  const std::optional<Commit> commit = commitOfReference(*m_repository, QStringLiteral("MERGE_HEAD"));
  if (!commit) return merging;
  const std::optional<Branch> branch = branchPointingAt(*m_repository, *commit);
  // A commit that is no branch's tip is shown by its short id instead.
  const QString merged =
      branch ? Branch::nameWithoutRemote(branch->name(), branch->isRemote()) : commit->oid().shortRawValue();
  // The two-argument arg() fills both places in one pass. Two chained calls would also replace a
  // "%2" that is part of the first branch's name.
  return localizedString(
             "repository.state.merging-with-references", "Merging %1 into %2",
             "Descriptive summary of state of a repository when a merge is in progress, with references "
             "to the branches being merged.")
      .arg(merged, currentBranchDisplayName());
}

// Starts from the plain text and replaces it only when REVERT_HEAD gives a commit. The remaining
// count is added in both cases, as in "Reverting 1a2b3c4 of main (2 more)".
QString RepositoryController::revertSummary() const {
  QString text = localizedString("repository.state.reverting", "Reverting\u2026",
                                 "Descriptive summary of state of a repository when reverting HEAD.");
  if (m_repository)
    if (const std::optional<Commit> commit = commitOfReference(*m_repository, QStringLiteral("REVERT_HEAD")))
      text =
          localizedString("repository.state.reverting-with-references", "Reverting %1 of %2",
                          "Descriptive summary of state of a repository when a revert is in progress, with "
                          "references to the commit being reverted and the current branch. Eg: \"Reverting "
                          "1a2b3c4 of main \"")
              .arg(commit->oid().shortRawValue(), currentBranchDisplayName());
  return text + sequencerRemainingText().value_or(QString());
}

QString RepositoryController::cherryPickSummary() const {
  QString text =
      localizedString("repository.state.cherry-picking", "Cherry-picking\u2026",
                      "Description summary of state of a repository when cherry-picking is in progress.");
  if (m_repository)
    if (const std::optional<Commit> commit =
            commitOfReference(*m_repository, QStringLiteral("CHERRY_PICK_HEAD")))
      text = localizedString(
                 "repository.state.cherry-picking-with-references", "Cherry-picking %1 into %2",
                 "Descriptive summary of state of a repository when a cherry-pick is in progress, with "
                 "references to the commit being cherry-picked and the current branch. Eg: "
                 "\"Cherry-picking 1a2b3c4 into main \"")
                 .arg(commit->oid().shortRawValue(), currentBranchDisplayName());
  return text + sequencerRemainingText().value_or(QString());
}

// Gives the literal "HEAD" whenever there is no branch to name: without a repository or a head
// reference, and when HEAD is detached or unborn. Each question takes the lock anew, so it must
// not be held across the whole method for the answers to belong together.
QString RepositoryController::currentBranchDisplayName() const {
  const QString head = QStringLiteral("HEAD");
  if (!m_repository) return head;
  const Repository& repository = *m_repository;
  const std::optional<Reference> reference = repository.withLock([&] { return repository.headReference(); });
  if (!reference) return head;
  if (repository.withLock([&] { return repository.unlockedIsHEADDetached(); })) return head;
  if (repository.withLock([&] { return repository.unlockedIsHEADUnborn(); })) return head;
  // An error while reading the name turns into an empty string, so it does not reach the code that
  // shows the summary.
  const QString name = tryLibGit([&] {
                         return repository.withLock([&] { return reference->branchName(); });
                       }).value_or(QString());
  return Branch::nameWithoutRemote(name, reference->isRemote());
}

std::optional<QString> RepositoryController::sequencerRemainingText() const {
  if (!m_repository) return std::nullopt;
  // The git folder and not the common one: in a linked worktree the sequencer's files belong to
  // that worktree.
  const std::optional<QString> gitDir = m_repository->path(GIT_REPOSITORY_ITEM_GITDIR);
  if (!gitDir) return std::nullopt;
  // A todo file that is no regular one says nothing here; the opening
  // refused it.
  const std::optional<QByteArray> bytes = tryLibGit([&] {
    return GitFolderFile::read(
        addSubpath(addSubpath(*gitDir, QStringLiteral("sequencer")), QStringLiteral("todo")));
  });
  if (!bytes) return std::nullopt;
  QString text;
  {
    // Stateless makes a multi-byte character cut off at the end an error; otherwise the decoder
    // would keep the fragment for a next call.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only prepares the conversion and the assignment carries it out, so hasError() has
    // to be asked after it.
    text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
  }
  // Every newline character ends a piece; the piece after the last counts.
  qsizetype pieces = 1;
  for (const QChar character : std::as_const(text))
    if (character == QLatin1Char('\n') || character == QLatin1Char('\r') || character == QChar(0x2028) ||
        character == QChar(0x2029) || character == QChar(0x85) || character == QChar(0x0B) ||
        character == QChar(0x0C))
      ++pieces;
  // Two pieces do not count: the operation in progress and the empty piece after the last newline.
  // Three lines, each with its newline, make 4 pieces and leave 2. One such line leaves 0 and an
  // empty file -1, hence the test for zero or less.
  const qsizetype remaining = pieces - 2;
  if (remaining <= 0) return std::nullopt;
  // The leading space belongs to the result, so callers append it without a separator.
  return QStringLiteral(" (") + QString::number(remaining) + QStringLiteral(" more)");
}

}  // namespace vantry
