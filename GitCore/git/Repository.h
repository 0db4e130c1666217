#pragma once

#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/RepositoryState.h"
#include "Utilities/Concurrency.h"
#include "platform/Subscription.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <git2.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantry {

class Blob;
class Branch;
class CommitGraphFile;
class Config;
class Index;
class IndexEntry;
class Rebase;
class Reference;
class ReflogEntry;
class Remote;
class Signature;
class Submodule;
class Tag;
class Tree;

// One opened git repository. It owns the libgit2 handle and a recursive
// lock; every libgit2 call on the repository, or on any object read from it,
// runs inside withLock(). Repositories are shared: open them through
// RepositoryCache or RepositoryLifecycleManager, which hand out one object
// per URL.
//
// Each repository holds one initialisation of libgit2 for its whole life:
// git_libgit2_init when it is made, git_libgit2_shutdown after its handle is
// freed.
class Repository final : public BaseReferenceProtocol<git_repository>,
                         public std::enable_shared_from_this<Repository> {
 public:
  // Opens the repository at exactly `url` (create false; parent folders are
  // not searched) or creates one with a working tree there, making missing
  // folders (create true). Throws LibGitError; null when libgit2 gives no
  // handle without reporting an error. A file libgit2 would open that is no
  // regular file is refused first, naming it (GitFolderFile), and a
  // repository of another user that safe.directory does not allow is
  // refused in git's words (code GIT_EOWNER). Its objects are read through a
  // CheckedObjectDatabase. With `readsCommitGraph` false the repository's
  // commit-graph is left unread, as if git had written none; so is the graph
  // of a shallow clone, as git leaves it unread.
  static std::shared_ptr<Repository> make(const QUrl& url, bool create, bool readsCommitGraph = true);
  ~Repository() override;
  Repository(const Repository&) = delete;
  Repository& operator=(const Repository&) = delete;

  const QUrl& url() const { return m_url; }
  // The checked copy of git's commit-graph, or of the one an earlier walk
  // kept (CommitGraphCopy), that libgit2 was handed when the repository was
  // opened; null when it has none. Immutable: no lock needed.
  const std::shared_ptr<const CommitGraphFile>& commitGraph() const { return m_commitGraph; }
  // False where make() was told to leave the commit-graph unread: a walk
  // then makes no graph of its own either.
  bool readsCommitGraph() const { return m_readsCommitGraph; }
  RecursiveLock& lock() const { return m_lock; }
  // Borrowed: lives as long as this repository.
  git_repository* handle() const { return m_libgitObject.object(); }

  // Runs `body` under the lock and returns its result or rethrows its error.
  // The calling thread's lock depth rises before the lock is requested and
  // falls after it is released, on return and throw alike.
  template <class F>
  auto withLock(F&& body) const -> std::invoke_result_t<F&>;

  // The number of lock sections the calling thread has entered and not yet
  // left, on any repository. This is the thread's entry
  // "com.quendar.GitCore.lockCount"; a thread-local counter stands in for
  // the thread dictionary.
  static int lockDepthOfCurrentThread();
  // Lowers the depth by one when it is above 0.
  static void decrementLockDepthOfCurrentThread();

  // Posts "Repository.didChange" with this repository as its object on the
  // main thread: directly when called there, otherwise later on the main
  // queue, without waiting for it (nothing then when the repository is gone
  // by the time the main thread runs it).
  void postDidChange();
  // Calls `receiver` with this repository for each "Repository.didChange" it
  // posts, on the posting (main) thread, until the subscription ends. The
  // repository is held weakly: once it is gone, nothing is delivered.
  [[nodiscard]] platform::Subscription changePublisher(
      std::function<void(const std::shared_ptr<Repository>&)> receiver) const;

  // GitObjectProtocol: the last path component of url(); itself; HEAD's
  // commit (errors dropped).
  QString name() const override;
  std::shared_ptr<Repository> repository() const override;
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_repository>& libgitObject() const override { return m_libgitObject; }

  // --- State and HEAD ---------------------------------------------------

  RepositoryState state() const;
  RepositoryState unlockedState() const;
  // False on libgit2 errors.
  bool isHEADDetached() const;
  bool isHEADUnborn() const;
  bool unlockedIsHEADDetached() const;
  bool unlockedIsHEADUnborn() const;

  // HEAD's reference under the lock; none (logged) when HEAD cannot be read,
  // an unborn HEAD included.
  std::optional<Reference> head() const;
  // The body of head(), for callers inside the lock.
  std::optional<Reference> headReference() const;
  // The commit HEAD names; none when there is no HEAD or peeling fails.
  std::optional<Commit> headCommit() const;

  // Whether `path` (relative to the working tree) is ignored; false (logged)
  // when libgit2 fails. Takes the lock; callers holding it may call it too.
  bool isIgnored(const QString& path) const;

  // libgit2's path of a repository item as a file URL; none when libgit2
  // fails. Needs no lock.
  std::optional<QUrl> url(git_repository_item_t item) const;
  std::optional<QUrl> gitDirURL() const { return url(GIT_REPOSITORY_ITEM_GITDIR); }
  std::optional<QUrl> commonDirURL() const { return url(GIT_REPOSITORY_ITEM_COMMONDIR); }

  // The same as text; none when libgit2 fails. Needs no lock.
  std::optional<QString> path(git_repository_item_t item) const;
  std::optional<QString> gitDirPath() const { return path(GIT_REPOSITORY_ITEM_GITDIR); }
  std::optional<QString> indexPath() const { return path(GIT_REPOSITORY_ITEM_INDEX); }
  std::optional<QString> configPath() const { return path(GIT_REPOSITORY_ITEM_CONFIG); }
  std::optional<QString> modulesPath() const { return path(GIT_REPOSITORY_ITEM_MODULES); }

  // The commits git's "shallow" file names: the roots of a shallow clone,
  // whose parents were never fetched. Read anew on every call, as a fetch
  // may deepen the clone; empty for a complete repository. Needs no lock.
  QSet<OID> shallowCommits() const;

  // The working directory, ending in "/"; the empty text for a bare
  // repository.
  QString workdirPath() const;
  QString unlockedWorkdirPath() const;

  // Commits reachable from `local` and not from `upstream`, and the
  // converse; the roots of a shallow clone count as having no parents, as
  // git counts them. Throws LibGitError.
  std::pair<size_t, size_t> aheadBehind(const OID& local, const OID& upstream) const;
  std::pair<size_t, size_t> unlockedAheadBehind(const OID& local, const OID& upstream) const;

  // Whether the index of the repository holding the file at `url` has
  // conflict entries for it; false on every failure.
  static bool fileHasConflicts(const QUrl& url);

  // Points HEAD straight at `oid` (libgit2 writes the reflog entry). Throws
  // LibGitError. Inside the lock.
  void unlockedSetHEADDetached(const OID& oid) const;

  // --- Commits ------------------------------------------------------------

  // Throw LibGitError, also when no object has the id (code -3); none when
  // libgit2 gives no handle.
  std::optional<Commit> commit(const OID& oid) const;
  // The body of commit(oid) for callers inside the lock.
  std::optional<Commit> lookupCommit(const OID& oid) const;
  // A commit from a revision expression (branch or tag name, abbreviated
  // id, anything libgit2's revision parser takes). Throws LibGitError.
  std::optional<Commit> commit(const QString& revspec) const;
  // The same for text that may name no commit, as typed into a search: no
  // such revision, an ambiguous or malformed expression, or one naming
  // something else give none, noted at debug level only; any other failure
  // is logged as an error and gives none too.
  std::optional<Commit> commitNamedBy(const QString& text) const;

  // --- Identity and configuration -----------------------------------------

  // The user's identity for writing here: user.name and user.email of the
  // repository's configuration, else of the global one, else empty; the
  // date is now. Never fails.
  Signature defaultSignature() const;
  // The repository's configuration; none (logged) when libgit2 cannot load
  // it. Inside the lock.
  std::shared_ptr<Config> config() const;

  // --- HEAD descriptions --------------------------------------------------

  // "Detached HEAD: " with a tag's full reference name or a short commit id.
  std::optional<QString> detachedHEADDescription() const;
  // The branch HEAD is on; none when HEAD is detached, unborn or unreadable.
  std::optional<Branch> currentBranch() const;
  // The newest entry of HEAD's reflog.
  std::optional<ReflogEntry> firstHeadReflogEntry() const;

  // --- References and branches (Reference.cpp, Branch.cpp) ---------------

  // A reference by its full name ("refs/heads/main", "HEAD"). Throws
  // LibGitError, a missing reference included. lookupReference expects the
  // lock held; reference takes it.
  std::optional<Reference> lookupReference(const QString& name) const;
  std::optional<Reference> reference(const QString& name) const;
  // HEAD's commit (none while it is unborn) and the direct target of every
  // reference under refs/heads, refs/remotes and refs/tags, by full name:
  // where a walk of all branches and tags starts, read in one locked pass
  // without loading or peeling an object. A failing iterator gives what it
  // read.
  struct ReferenceTargets {
    std::optional<OID> head;
    std::vector<std::pair<QString, OID>> references;
    friend bool operator==(const ReferenceTargets&, const ReferenceTargets&) = default;
  };
  ReferenceTargets branchAndTagTargets() const;
  // A direct reference, never replacing an existing one. Throws LibGitError.
  std::optional<Reference> createReference(const QString& name, const OID& oid, const QString& message) const;
  // A local branch at HEAD's commit. Throws LibGitError.
  std::optional<Branch> createBranch(const QString& name) const;
  // Local or remote-tracking branches in libgit2's order; empty (logged)
  // when listing fails.
  QList<Branch> unlockedBranches(bool remote) const;
  QList<Branch> localBranches() const;
  // The remote-tracking branches without the remotes' HEAD entries.
  QList<Branch> remoteBranchesExcludingHEAD() const;
  // Both lists, as localBranches() and remoteBranchesExcludingHEAD() give
  // them, read by one iterator in one locked pass.
  struct BranchLists {
    QList<Branch> local;
    QList<Branch> remote;
  };
  BranchLists branchLists() const;

  // --- Rebase (Rebase.cpp) --------------------------------------------------

  // The rebase in progress; none outside the rebase states. Throws
  // LibGitError when libgit2 cannot open it (interactive and patch
  // rebases included). openRebase is the body of rebase.
  std::optional<Rebase> openRebase() const;
  std::optional<Rebase> rebase() const;

  // --- Index (Index.cpp) ----------------------------------------------------

  // The repository's index, shared by every Index of this repository; none
  // (logged) on failure. openIndex expects the lock held; index takes it.
  std::optional<Index> openIndex() const;
  std::optional<Index> index() const;

  // --- Blobs and trees (Blob.cpp, Tree.cpp) -----------------------------------

  // Throw LibGitError; none when libgit2 gives no handle.
  std::optional<Blob> blob(const OID& oid) const;
  std::optional<Blob> unlockedBlob(const OID& oid) const;
  std::optional<Blob> blob(const IndexEntry& entry) const;
  // Stores the working-tree file at `path` (filters applied) as a blob.
  std::optional<Blob> blobFromWorkingTree(const QString& path) const;
  std::optional<Blob> unlockedBlobFromWorkingTree(const QString& path) const;
  // A root tree by id. Throws LibGitError. Inside the lock.
  std::optional<Tree> unlockedTree(const OID& oid) const;

  // --- Remotes (Remote.cpp) -------------------------------------------------

  // Never fail: failures are logged and the entries left out.
  QStringList remoteNames() const;
  QStringList unlockedRemoteNames() const;
  QList<std::shared_ptr<Remote>> remotes() const;
  QList<std::shared_ptr<Remote>> unlockedRemotes() const;
  std::shared_ptr<Remote> remote(const QString& name) const;

  // --- Submodules and tags (Submodule.cpp, Tag.cpp) -------------------------

  // Never fail: failures are logged and the entries left out.
  QList<Submodule> submodules() const;
  QList<Submodule> unlockedSubmodules() const;
  // Every tag, sorted by lower-cased name (stable).
  QList<Tag> tags() const;
  QStringList tagNames() const;
  QStringList unlockedTagNames() const;

  friend bool operator==(const Repository& a, const Repository& b) { return a.handle() == b.handle(); }

 private:
  Repository(QUrl url, LibGitHandle<git_repository> handle,
             std::shared_ptr<const CommitGraphFile> commitGraph, bool readsCommitGraph);
  static int& lockDepthSlot();

  QUrl m_url;
  mutable RecursiveLock m_lock;
  LibGitObject<git_repository> m_libgitObject;
  const std::shared_ptr<const CommitGraphFile> m_commitGraph;
  const bool m_readsCommitGraph;
  // The remotes last looked up and the configuration entries they were
  // read from (see unlockedRemotes). Inside the lock.
  mutable QByteArray m_remoteEntries;
  mutable std::vector<LibGitHandle<git_remote>> m_lookedUpRemotes;
};

template <class F>
auto Repository::withLock(F&& body) const -> std::invoke_result_t<F&> {
  ++lockDepthSlot();
  struct LeaveSection {
    ~LeaveSection() { decrementLockDepthOfCurrentThread(); }
  } leave;
  return m_lock.perform(body);
}

template <class F>
auto GitObjectProtocol::withLock(F&& body) const {
  return repository()->withLock(std::forward<F>(body));
}

}  // namespace vantry
