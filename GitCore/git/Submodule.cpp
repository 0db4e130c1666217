/*
 * Lists a repository's submodules through libgit2 and works out their status flags.
 * unlockedStatus() first compares what the parent records, the commit ids in its HEAD and index,
 * then opens the submodule's own repository from its folder and compares that one's HEAD. It
 * passes the opened repository to workTreeChanges(), which diffs it and calls unlockedStatus() for
 * nested submodules, so the two recurse downwards. The unlocked functions run inside a lock the
 * caller holds; name(), path() and submodules() take it themselves.
 */
#include "GitCore/git/Submodule.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vantry {

namespace {

// Callback of git_submodule_foreach, with the list of names as payload. Returning 0 keeps the
// listing going; any other value would end it early.
int collectName(git_submodule* submodule, const char*, void* payload) {
  if (submodule && payload)
    static_cast<QStringList*>(payload)->append(QString::fromUtf8(git_submodule_name(submodule)));
  return 0;
}

// A nested submodule with one of these has a staged change, which workTreeChanges() reports one
// level up as WD_INDEX_MODIFIED.
constexpr unsigned int kIndexFlags = GIT_SUBMODULE_STATUS_INDEX_ADDED | GIT_SUBMODULE_STATUS_INDEX_DELETED |
                                     GIT_SUBMODULE_STATUS_INDEX_MODIFIED;
// One of these on a nested submodule becomes WD_WD_MODIFIED one level up. WD_UNINITIALIZED is not
// among them, so a nested submodule that was never checked out does not mark the outer one as
// changed.
constexpr unsigned int kWorkdirFlags =
    GIT_SUBMODULE_STATUS_WD_ADDED | GIT_SUBMODULE_STATUS_WD_DELETED | GIT_SUBMODULE_STATUS_WD_MODIFIED |
    GIT_SUBMODULE_STATUS_WD_INDEX_MODIFIED | GIT_SUBMODULE_STATUS_WD_WD_MODIFIED |
    GIT_SUBMODULE_STATUS_WD_UNTRACKED;

// Null on either side counts as different, even when both are null.
bool sameOID(const git_oid* a, const git_oid* b) { return a && b && git_oid_equal(a, b); }

// What the submodule's own repository adds to its status: changes staged
// or made in its work tree. Nested submodules are left out of libgit2's
// diffs (which would open them itself) and asked in turn. Throws LibGitError
// when the repository cannot be read, a damaged object included.
unsigned int workTreeChanges(const std::shared_ptr<Repository>& repository, bool includeUntracked) {
  return repository->withLock([&] {
    git_repository* handle = repository->handle();
    unsigned int flags = 0;
    git_diff_options options;
    LibGitError::check(git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION));
    options.flags = GIT_DIFF_IGNORE_SUBMODULES;
    // libgit2 leaves untracked files out of a diff unless asked, so without this flag the
    // untracked count below stays 0.
    if (includeUntracked) options.flags |= GIT_DIFF_INCLUDE_UNTRACKED;
    LibGitHandle<git_index> index;
    LibGitError::check(git_repository_index(out(index), handle));
    // 1 means that HEAD names a branch without commits, 0 that it has one, and a negative value is
    // an error. An unborn HEAD has no tree to compare the index with, so the staged diff is
    // skipped.
    const int unborn = git_repository_head_unborn(handle);
    if (unborn < 0) LibGitError::check(unborn);
    if (unborn == 0) {
      LibGitHandle<git_reference> reference;
      LibGitError::check(git_repository_head(out(reference), handle));
      LibGitHandle<git_object> peeled;
      LibGitError::check(git_reference_peel(out(peeled), reference.get(), GIT_OBJECT_TREE));
      // release() passes ownership from peeled to head, so the tree is freed once. The cast is
      // valid because the peel asked for a tree.
      const LibGitHandle<git_tree> head(reinterpret_cast<git_tree*>(peeled.release()));
      LibGitHandle<git_diff> staged;
      LibGitError::check(git_diff_tree_to_index(out(staged), handle, head.get(), index.get(), &options));
      if (git_diff_num_deltas(staged.get()) > 0) flags |= GIT_SUBMODULE_STATUS_WD_INDEX_MODIFIED;
    }
    LibGitHandle<git_diff> unstaged;
    LibGitError::check(git_diff_index_to_workdir(out(unstaged), handle, index.get(), &options));
    // Untracked files are deltas as well and have to be counted apart: 5 deltas with 2 untracked
    // set both flags below, 2 with 2 untracked set WD_UNTRACKED alone.
    const size_t untracked = git_diff_num_deltas_of_type(unstaged.get(), GIT_DELTA_UNTRACKED);
    if (untracked > 0) flags |= GIT_SUBMODULE_STATUS_WD_UNTRACKED;
    if (git_diff_num_deltas(unstaged.get()) != untracked) flags |= GIT_SUBMODULE_STATUS_WD_WD_MODIFIED;
    // The ignore rule is handed down explicitly, so a nested submodule's configured rule takes no
    // part. An untracked file in a nested submodule arrives as WD_UNTRACKED and goes on as
    // WD_WD_MODIFIED.
    for (const Submodule& nested : repository->unlockedSubmodules()) {
      const unsigned int status = unsigned(
          nested.unlockedStatus(includeUntracked ? GIT_SUBMODULE_IGNORE_NONE : GIT_SUBMODULE_IGNORE_UNTRACKED)
              .rawValue());
      if (status & kIndexFlags) flags |= GIT_SUBMODULE_STATUS_WD_INDEX_MODIFIED;
      if (status & kWorkdirFlags) flags |= GIT_SUBMODULE_STATUS_WD_WD_MODIFIED;
    }
    return flags;
  });
}

}  // namespace

Submodule::Submodule(LibGitHandle<git_submodule> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Submodule::name() const {
  return withLock([this] { return unlockedName(); });
}

OID Submodule::oid() const { return OID::zero(); }

QString Submodule::path() const {
  return withLock([this] { return unlockedPath(); });
}

QString Submodule::unlockedName() const {
  return QString::fromUtf8(git_submodule_name(m_libgitObject.object()));
}

QString Submodule::unlockedPath() const {
  return QString::fromUtf8(git_submodule_path(m_libgitObject.object()));
}

Submodule::Status Submodule::unlockedStatus(std::int64_t ignore) const {
  // libgit2's own status opens the submodule's repository itself, and reads
  // its objects past the checked reader; these flags are libgit2's, made
  // from the parent's data and a repository opened as every other is.
  git_submodule* submodule = m_libgitObject.object();
  // The handle may have been looked up long before; the ids read from it below would otherwise be
  // as old as that.
  LibGitError::check(git_submodule_reload(submodule, 0));
  unsigned int flags = 0;
  // Gives only the flags that tell where the submodule is present; the ones for differences are
  // added step by step below.
  LibGitError::check(git_submodule_location(&flags, submodule));
  const git_submodule_ignore_t rule = ignore < 0 ? git_submodule_ignore(submodule)
                                                 : static_cast<git_submodule_ignore_t>(std::int32_t(ignore));
  // With this rule no ids are compared and the submodule's repository is not opened.
  if (rule == GIT_SUBMODULE_IGNORE_ALL) return Status::fromGitFlags(flags);

  // A null id means that this side has no entry for the submodule. Null in HEAD with an id in the
  // index is an addition; null in both sets none of the three flags.
  const git_oid* headID = git_submodule_head_id(submodule);
  const git_oid* indexID = git_submodule_index_id(submodule);
  if (!headID && indexID)
    flags |= GIT_SUBMODULE_STATUS_INDEX_ADDED;
  else if (headID && !indexID)
    flags |= GIT_SUBMODULE_STATUS_INDEX_DELETED;
  else if (headID && !sameOID(headID, indexID))
    flags |= GIT_SUBMODULE_STATUS_INDEX_MODIFIED;

  const QString folder = QDir(m_repository->unlockedWorkdirPath()).filePath(unlockedPath());
  const bool isFolder = QFileInfo(folder).isDir();
  // .git may be a folder or a file that points to one elsewhere, so only its existence is tested.
  const bool hasGitFolder = QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git")));
  std::shared_ptr<Repository> repository;
  if (hasGitFolder) {
    try {
      repository = Repository::make(QUrl::fromLocalFile(folder), false, false);
    } catch (const LibGitError&) {
      // Not a repository (yet): it counts as there without a commit, as
      // libgit2 counts it.
    }
  }
  // Holds an id only when hasWorkdirID is true; the comparison below is reached only then.
  git_oid workdirID;
  bool hasWorkdirID = false;
  if (repository)
    hasWorkdirID = repository->withLock([&] {
      return LibGitError::found(git_reference_name_to_id(&workdirID, repository->handle(), "HEAD"));
    });
  // Depends on .git alone, so it is set even when opening the repository failed.
  if (hasGitFolder) flags |= GIT_SUBMODULE_STATUS_IN_WD;

  if (!indexID) {
    if (hasWorkdirID) flags |= GIT_SUBMODULE_STATUS_WD_ADDED;
  } else if (!hasWorkdirID) {
    // A folder without .git is uninitialized. A missing folder, or one with .git but no commit to
    // read, counts as deleted.
    flags |=
        (isFolder && !hasGitFolder) ? GIT_SUBMODULE_STATUS_WD_UNINITIALIZED : GIT_SUBMODULE_STATUS_WD_DELETED;
  } else if (!git_oid_equal(indexID, &workdirID)) {
    flags |= GIT_SUBMODULE_STATUS_WD_MODIFIED;
  }
  // IGNORE_DIRTY keeps the id comparison above but skips the contents. Only IGNORE_NONE looks for
  // untracked files.
  if (repository && rule != GIT_SUBMODULE_IGNORE_DIRTY)
    flags |= workTreeChanges(repository, rule == GIT_SUBMODULE_IGNORE_NONE);
  return Status::fromGitFlags(flags);
}

bool operator==(const Submodule& a, const Submodule& b) {
  // The repositories are not compared: submodules of two repositories are equal when name and path
  // match.
  return a.name() == b.name() && a.path() == b.path();
}

size_t qHash(const Submodule& submodule, size_t seed) {
  return qHashMulti(seed, submodule.name(), submodule.path());
}

// --- Repository: submodules -------------------------------------------------

QList<Submodule> Repository::unlockedSubmodules() const {
  // Names first, then a look-up each, so that every Submodule owns a handle
  // of its own rather than one libgit2 lends the callback.
  // A listing that fails (logged) keeps the names it gave before.
  QStringList names;
  LibGitError::succeeded(git_submodule_foreach(handle(), collectName, &names));
  QList<Submodule> submodules;
  for (const QString& name : names) {
    LibGitHandle<git_submodule> submodule;
    // A name that cannot be looked up is skipped, so the result may be shorter than the list of
    // names.
    if (!LibGitError::succeeded(git_submodule_lookup(out(submodule), handle(), name.toUtf8().constData())))
      continue;
    if (submodule) submodules.append(Submodule(std::move(submodule), repository()));
  }
  return submodules;
}

QList<Submodule> Repository::submodules() const {
  return withLock([this] { return unlockedSubmodules(); });
}

}  // namespace vantry
