/*
 * Reads one repository into a snapshot value and decides when two snapshots are equal. The parts
 * are read one after another under separate holds of the repository lock, so a change made between
 * two reads may show in the later parts only. Two steps depend on earlier ones: the index is
 * re-read before its checksum is taken, and the remote branches are listed before their tips are
 * resolved. Branches and remotes compare by name, while the maps of targets hold the commit ids,
 * so a moved tip still makes two snapshots differ.
 */
#include "GitCore/repository/RepositoryControllerState.h"

#include "GitCore/git/Config.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Reflog.h"
#include "GitCore/git/Repository.h"

#include <cstring>

namespace vantry {

namespace {

// Direct targets of the local branches and of the tags, keyed by the name
// without "refs/heads/" or "refs/tags/". One locked pass of one iterator:
// each iterator reads the packed references again. A failing iterator
// gives what it read.
struct ReferenceTargets {
  QHash<QString, OID> localBranches;
  QHash<QString, OID> tags;
};

ReferenceTargets referenceTargets(const Repository& repository) {
  return repository.withLock([&] {
    ReferenceTargets targets;
    LibGitHandle<git_reference_iterator> iterator;
    const int status = git_reference_iterator_glob_new(out(iterator), repository.handle(), "refs/*");
    if (!LibGitError::succeeded(status) || !iterator) return targets;
    static constexpr char kHeads[] = "refs/heads/";
    static constexpr char kTags[] = "refs/tags/";
    git_reference* reference = nullptr;
    while (git_reference_next(&reference, iterator.get()) == 0) {
      // git_reference_next hands over ownership of a new reference on each turn; the handle takes
      // it at once so that the `continue` below releases it too.
      LibGitHandle<git_reference> owned(reference);
      const git_oid* target = git_reference_target(reference);
      // A symbolic reference has no direct target, so a branch that is only an alias of another
      // one gets no entry.
      if (!target) continue;
      const char* name = git_reference_name(reference);
      // sizeof counts the terminating zero, hence the - 1: 11 characters for "refs/heads/", which
      // stores "refs/heads/feature/x" under "feature/x". What else the glob matches, such as
      // remote-tracking branches, is dropped.
      if (std::strncmp(name, kHeads, sizeof kHeads - 1) == 0)
        targets.localBranches.insert(QString::fromUtf8(name + sizeof kHeads - 1), OID(*target));
      else if (std::strncmp(name, kTags, sizeof kTags - 1) == 0)
        targets.tags.insert(QString::fromUtf8(name + sizeof kTags - 1), OID(*target));
    }
    git_error_clear();  // the iterator's end is no failure
    return targets;
  });
}

}  // namespace

// The pointer must not be null, as it is dereferenced at once. It is passed whole, not as a
// reference, because the current branch is made with it.
RepositoryControllerState RepositoryControllerState::build(const std::shared_ptr<Repository>& repository) {
  RepositoryControllerState state;
  const Repository& repo = *repository;

  // An index that cannot be re-read keeps what it held; its checksum below
  // is then the one it was opened with.
  if (const std::optional<Index> index = repo.withLock([&] { return repo.openIndex(); }))
    tryLibGit([&] { repo.withLock([&] { index->unlockedRead(false); }); });
  state.repositoryState = repo.withLock([&] { return repo.unlockedState(); });
  state.isHEADDetached = repo.withLock([&] { return repo.unlockedIsHEADDetached(); });
  state.isHEADUnborn = repo.withLock([&] { return repo.unlockedIsHEADUnborn(); });
  state.headReference = repo.withLock([&] { return repo.headReference(); });
  Repository::BranchLists branches = repo.branchLists();
  state.localBranches = std::move(branches.local);
  state.remoteBranches = std::move(branches.remote);
  state.remotes = repo.withLock([&] { return repo.unlockedRemotes(); });

  state.firstHeadReflogEntry = readFirstHeadReflogEntry(repo);
  state.remoteState = readRemoteState(repo, state.remoteBranches);
  ReferenceTargets targets = referenceTargets(repo);
  state.localState = std::move(targets.localBranches);
  state.tagState = std::move(targets.tags);

  state.dotGitURL = repo.url(GIT_REPOSITORY_ITEM_GITDIR);
  state.commonDirURL = repo.url(GIT_REPOSITORY_ITEM_COMMONDIR);

  // Without an index the checksum stays empty, which compares as different from a snapshot that
  // has one.
  if (const std::optional<Index> index = repo.withLock([&] { return repo.openIndex(); }))
    state.indexChecksum = repo.withLock([&] { return index->unlockedChecksum(); });

  const std::shared_ptr<Config> config = repo.withLock([&] { return repo.config(); });
  state.defaultBranchName = config ? config->defaultBranchName() : QStringLiteral("master");

  // The current branch is set only when there is a head reference and HEAD is neither detached nor
  // unborn; otherwise it stays empty.
  if (state.headReference) {
    const bool detached = repo.withLock([&] { return repo.unlockedIsHEADDetached(); });
    const bool unborn = !detached && repo.withLock([&] { return repo.unlockedIsHEADUnborn(); });
    if (!detached && !unborn) {
      // A name that cannot be read becomes an empty string here, so the error does not end the
      // build.
      const QString name = tryLibGit([&] {
                             return repo.withLock([&] { return state.headReference->branchName(); });
                           }).value_or(QString());
      state.currentBranch = Branch(repository, name, state.headReference->isRemote());
    }
  }
  return state;
}

// Entry 0 is the newest one in libgit2's order, so each entry added to the log changes the answer.
// Without a head reference or a log the answer is empty.
std::optional<ReflogEntry> RepositoryControllerState::readFirstHeadReflogEntry(const Repository& repository) {
  if (const std::optional<Reference> head = repository.withLock([&] { return repository.headReference(); })) {
    if (const std::optional<Reflog> reflog = repository.withLock([&] { return head->unlockedReflog(); }))
      return reflog->entry(0);
  }
  return std::nullopt;
}

QHash<QString, std::optional<OID>> RepositoryControllerState::readRemoteState(
    const Repository& repository, const QList<Branch>& remoteBranches) {
  QHash<QString, std::optional<OID>> remoteState;
  for (const Branch& branch : remoteBranches) {
    // A branch that leads to no commit has no entry, not an empty one. The removal matters when a
    // name occurs twice: the last branch of that name decides.
    if (const std::optional<Commit> commit = commitOfReference(repository, branch.fullName()))
      remoteState.insert(branch.name(), commit->oid());
    else
      remoteState.remove(branch.name());
  }
  return remoteState;
}

// Only names are compared, so a branch whose tip moved is equal here; operator== notices the move
// through localState and remoteState.
bool branchListsEqual(const QList<Branch>& a, const QList<Branch>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].name() != b[i].name()) return false;
  return true;
}

// Each build may hold its own Remote objects, so the names are compared and not the pointers,
// which must not be null.
bool remoteListsEqual(const QList<std::shared_ptr<Remote>>& a, const QList<std::shared_ptr<Remote>>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i]->name() != b[i]->name()) return false;
  return true;
}

// Two empty values are equal. Once the first check has passed, a filled `a` means a filled `b`, so
// both can be dereferenced.
bool optionalBranchesEqual(const std::optional<Branch>& a, const std::optional<Branch>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->name() == b->name();
}

// The file-system counter takes part: the same git data read at counts 4 and 5 gives unequal
// snapshots. A field added to the class has to be added here as well, or a change in it alone goes
// unnoticed.
bool operator==(const RepositoryControllerState& a, const RepositoryControllerState& b) {
  return a.repositoryState == b.repositoryState && a.isHEADDetached == b.isHEADDetached &&
         a.isHEADUnborn == b.isHEADUnborn && a.headReference == b.headReference &&
         branchListsEqual(a.localBranches, b.localBranches) &&
         branchListsEqual(a.remoteBranches, b.remoteBranches) && remoteListsEqual(a.remotes, b.remotes) &&
         a.firstHeadReflogEntry == b.firstHeadReflogEntry && a.remoteState == b.remoteState &&
         a.localState == b.localState && a.tagState == b.tagState && a.indexChecksum == b.indexChecksum &&
         a.filesystemUpdateCount == b.filesystemUpdateCount && a.defaultBranchName == b.defaultBranchName &&
         optionalBranchesEqual(a.currentBranch, b.currentBranch) && a.dotGitURL == b.dotGitURL &&
         a.commonDirURL == b.commonDirURL;
}

}  // namespace vantry
