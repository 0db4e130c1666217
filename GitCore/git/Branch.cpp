/*
 * Resolves branch names against a repository's references and lists or creates branches. Branch's
 * queries go through reference(), which looks the name up afresh and turns a libgit2 failure into
 * none; upstream(), isHead() and commit() then work on the reference it returned. Repository's
 * methods go the other way: they take handles from libgit2 and reduce each to a name through
 * branchOf, so no handle outlives the call. The repository's lock must let its holder enter again,
 * because aheadBehind() calls upstream() and reference() while holding it.
 */
#include "GitCore/git/Branch.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

// The Branch of a reference libgit2 handed out only to be read; an unreadable
// name (already logged) gives the empty name.
Branch branchOf(const Reference& reference) {
  const QString name = tryLibGit([&] { return reference.branchName(); }).value_or(QString());
  return Branch(reference.repository(), name, reference.isRemote());
}

}  // namespace

// Looks nothing up, so a Branch can name a reference that does not exist. The name must come
// without its prefix, since fullName() prepends it: "main" as a local branch becomes
// "refs/heads/main".
Branch::Branch(std::shared_ptr<Repository> repository, QString name, bool isRemote)
    : m_repository(std::move(repository)), m_name(std::move(name)), m_isRemote(isRemote) {}

const QString& Branch::localPrefix() {
  static const QString prefix = QStringLiteral("refs/heads/");
  return prefix;
}

const QString& Branch::remotePrefix() {
  static const QString prefix = QStringLiteral("refs/remotes/");
  return prefix;
}

// Cuts at the first slash only, so the remote-tracking name "origin/feature/x" gives "feature/x".
QString Branch::nameWithoutRemote(const QString& name, bool isRemote) {
  if (!isRemote) return name;
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : name.mid(slash + 1);
}

// Only a LibGitError becomes none; any other exception passes through to the caller.
std::optional<Reference> Branch::reference() const {
  try {
    return m_repository->withLock([this] { return m_repository->lookupReference(fullName()); });
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

// The remote whose fetch refspecs map onto the reference, as
// git_branch_remote_name finds it (none when none does, or more than one),
// from the configuration's entries: libgit2 1.5 looks every remote up there,
// which matches each of the configuration's entries against a pattern and
// keeps the match data of every entry that does not match, some 20 KB each
// time, so that a window listing a repository's branches left megabytes
// behind.
std::optional<QString> Branch::remoteName() const {
  if (!m_isRemote) return std::nullopt;
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  return m_repository->withLock([&]() -> std::optional<QString> {
    const QByteArray fullName = reference->name().toUtf8();
    LibGitHandle<git_config> config;
    if (!LibGitError::succeeded(git_repository_config(out(config), m_repository->handle())))
      return std::nullopt;
    std::optional<QString> found;
    for (const QString& remote : m_repository->unlockedRemoteNames()) {
      // Built anew for each remote, so a match never carries over to the next one. It borrows
      // fullName, which outlives the loop.
      struct Search {
        const QByteArray& reference;
        bool matches = false;
      } search{fullName};
      // Captures nothing, as libgit2 takes a plain function pointer; the state travels through the
      // payload.
      const auto match = [](const git_config_entry* entry, void* payload) -> int {
        auto& state = *static_cast<Search*>(payload);
        git_refspec* refspec = nullptr;
        if (git_refspec_parse(&refspec, entry->value, 1) != 0) {
          // A refspec libgit2 cannot read makes its remote unreadable to it.
          git_error_clear();
          // Also drops a match from an earlier refspec of this remote. GIT_EUSER then ends the
          // walk over its refspecs, while the outer loop goes on with the next remote.
          state.matches = false;
          return GIT_EUSER;
        }
        // A destination outside refs/ is read as a local branch.
        const char* destination = git_refspec_dst(refspec);
        if (destination && QByteArrayView(destination).startsWith("refs/") &&
            git_refspec_dst_matches(refspec, state.reference.constData()))
          state.matches = true;
        // The destination text belongs to the refspec, so this must come after its last use.
        git_refspec_free(refspec);
        return 0;
      };
      const QByteArray key = "remote." + remote.toUtf8() + ".fetch";
      // The null pattern visits every value of the key, as a remote may have several fetch
      // refspecs. Several matches within one remote still count as one.
      const int status =
          git_config_get_multivar_foreach(config.get(), key.constData(), nullptr, match, &search);
      // A remote without fetch refspecs (GIT_ENOTFOUND) and the callback's own stop are expected
      // outcomes and are not reported.
      if (status != 0 && status != GIT_EUSER && status != GIT_ENOTFOUND) LibGitError::succeeded(status);
      git_error_clear();
      if (!search.matches) continue;
      // Two remotes that both fetch into it leave it without one.
      if (found) {
        // No libgit2 call failed here, so the error text is set by hand before the status is
        // reported.
        git_error_set_str(GIT_ERROR_REFERENCE, ("reference '" + fullName + "' is ambiguous").constData());
        LibGitError::succeeded(GIT_EAMBIGUOUS);
        return std::nullopt;
      }
      found = remote;
    }
    if (!found) {
      git_error_set_str(GIT_ERROR_REFERENCE,
                        ("could not determine remote for '" + fullName + "'").constData());
      LibGitError::succeeded(GIT_ENOTFOUND);
    }
    return found;
  });
}

std::optional<Branch> Branch::upstream() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  return m_repository->withLock([&]() -> std::optional<Branch> {
    LibGitHandle<git_reference> upstream;
    // A branch without a configured upstream is an answer, not a failure.
    if (!LibGitError::found(git_branch_upstream(out(upstream), reference->libgitObject().object())))
      return std::nullopt;
    if (!upstream) return std::nullopt;
    // Only the name and the remote flag are kept; the handle is freed with the temporary
    // Reference.
    return branchOf(Reference(std::move(upstream), m_repository));
  });
}

// Holds the lock over all the lookups, so both ids are read within one hold. The local id goes
// first: with two commits only on the local side and three only on the upstream, the pair is 2 and
// 3.
std::optional<std::pair<size_t, size_t>> Branch::aheadBehind() const {
  return m_repository->withLock([this]() -> std::optional<std::pair<size_t, size_t>> {
    const std::optional<Branch> upstream = this->upstream();
    if (!upstream) return std::nullopt;
    const std::optional<Reference> local = reference();
    const std::optional<Reference> remote = upstream->reference();
    if (!local || !remote) return std::nullopt;
    return m_repository->unlockedAheadBehind(local->oid(), remote->oid());
  });
}

bool Branch::isHead() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return false;
  // libgit2 answers 1, 0 or a negative error; comparing with 1 makes an error read as "not head".
  return m_repository->withLock([&] { return git_branch_is_head(reference->libgitObject().object()) == 1; });
}

std::optional<Commit> Branch::commit() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  // Runs outside the try block in reference(), which is why a failure to peel reaches the caller.
  return reference->commit();
}

// --- Repository: branches -------------------------------------------------

std::optional<Branch> Repository::createBranch(const QString& name) const {
  return withLock([&]() -> std::optional<Branch> {
    std::optional<Commit> head;
    if (const std::optional<Reference> reference = headReference())
      head = tryLibGit([&] { return reference->peelToCommit(); });
    LibGitHandle<git_reference> created;
    // Without force libgit2 refuses a name that is already taken instead of moving the existing
    // branch.
    LibGitError::check(git_branch_create(out(created), handle(), name.toUtf8().constData(),
                                         head ? head->libgitObject().object() : nullptr, /*force*/ 0));
    if (!created) return std::nullopt;
    return branchOf(Reference(std::move(created), repository()));
  });
}

// The caller must hold the repository's lock for the whole call, as the iterator is used
// throughout.
QList<Branch> Repository::unlockedBranches(bool remote) const {
  QList<Branch> branches;
  LibGitHandle<git_branch_iterator> iterator;
  if (!LibGitError::succeeded(
          git_branch_iterator_new(out(iterator), handle(), remote ? GIT_BRANCH_REMOTE : GIT_BRANCH_LOCAL)))
    return branches;
  const std::shared_ptr<Repository> self = repository();
  for (;;) {
    LibGitHandle<git_reference> reference;
    git_branch_t type;
    // Any status but 0 ends the loop, whether it is the iterator's end or an error; the branches
    // gathered so far are returned.
    if (git_branch_next(out(reference), &type, iterator.get()) != 0) break;
    branches.append(branchOf(Reference(std::move(reference), self)));
  }
  return branches;
}

// Fills both lists in one pass under one hold of the lock.
Repository::BranchLists Repository::branchLists() const {
  return withLock([this] {
    BranchLists lists;
    LibGitHandle<git_branch_iterator> iterator;
    if (!LibGitError::succeeded(git_branch_iterator_new(out(iterator), handle(), GIT_BRANCH_ALL)))
      return lists;
    const std::shared_ptr<Repository> self = repository();
    for (;;) {
      LibGitHandle<git_reference> reference;
      git_branch_t type;
      if (git_branch_next(out(reference), &type, iterator.get()) != 0) break;
      Branch branch = branchOf(Reference(std::move(reference), self));
      // The HEAD test applies to remote-tracking branches alone: "origin/HEAD" is dropped, while a
      // local branch of that name stays.
      if (type == GIT_BRANCH_LOCAL)
        lists.local.append(std::move(branch));
      else if (branch.shortName() != QLatin1String("HEAD"))
        lists.remote.append(std::move(branch));
    }
    git_error_clear();  // the iterator's end is no failure
    return lists;
  });
}

QList<Branch> Repository::localBranches() const {
  return withLock([this] { return unlockedBranches(false); });
}

QList<Branch> Repository::remoteBranchesExcludingHEAD() const {
  QList<Branch> branches = withLock([this] { return unlockedBranches(true); });
  // Needs only the names, so it runs after the lock is released. "origin/feature/HEAD" stays, as
  // its short name is "feature/HEAD".
  branches.removeIf([](const Branch& branch) { return branch.shortName() == QLatin1String("HEAD"); });
  return branches;
}

}  // namespace vantry
