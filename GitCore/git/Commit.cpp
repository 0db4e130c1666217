/*
 * Reads a commit's data, walks to its parents and tree, merges it, checks it out, and looks
 * commits up for a Repository by id or by text. Where a method has an unlocked twin, it takes the
 * repository lock and calls that twin, which code already holding the lock can call directly.
 * Commits made here share the repository pointer, so the repository lives at least as long as they
 * do. Status codes from libgit2 go through LibGitError, which turns failures into exceptions.
 */
#include "GitCore/git/Commit.h"

#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"

#include <QCoreApplication>

namespace vantry {

namespace {

std::optional<Signature> signatureOf(const git_signature* signature) {
  if (signature == nullptr) return std::nullopt;
  return Signature(*signature);
}

}  // namespace

Commit::Commit(LibGitHandle<git_commit> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Commit::name() const {
  return withLock([this] { return shortName(); });
}

QString Commit::message() const { return QString::fromUtf8(git_commit_message(m_libgitObject.object())); }

QDateTime Commit::date() const {
  return QDateTime::fromSecsSinceEpoch(git_commit_time(m_libgitObject.object()), Qt::UTC);
}

std::optional<Signature> Commit::author() const {
  return signatureOf(git_commit_author(m_libgitObject.object()));
}

std::optional<Signature> Commit::committer() const {
  return signatureOf(git_commit_committer(m_libgitObject.object()));
}

QString Commit::shortName() const {
  //: The example is "Commit: 1a2b3c4".
  return QCoreApplication::translate("Commit", "Commit: %1", "commit.short.name").arg(oid().shortRawValue());
}

int Commit::parentCount() const {
  return withLock([this] { return unlockedParentCount(); });
}

int Commit::unlockedParentCount() const { return int(git_commit_parentcount(m_libgitObject.object())); }

std::optional<Commit> Commit::parent(int index) const {
  return withLock([&]() -> std::optional<Commit> {
    // Tested in the same lock section as the lookup, so asking a root commit for its first parent
    // gives none instead of a libgit2 error. The index must be 0 or more.
    if (index >= unlockedParentCount()) return std::nullopt;
    return unlockedParent(index);
  });
}

QList<Commit> Commit::parents() const {
  const int count = parentCount();
  QList<Commit> parents;
  parents.reserve(count);
  // Each parent is looked up in a lock section of its own, so other threads can use the repository
  // in between. The count stays right because a commit never changes.
  for (int index = 0; index < count; ++index) {
    parents.append(withLock([&] { return unlockedParent(index); }));
  }
  return parents;
}

Commit Commit::unlockedParent(int index) const {
  LibGitHandle<git_commit> parent;
  LibGitError::check(git_commit_parent(out(parent), m_libgitObject.object(), unsigned(index)));
  return Commit(std::move(parent), m_repository);
}

QList<OID> Commit::parentOIDs() const {
  return withLock([this] { return unlockedParentOIDs(); });
}

QList<OID> Commit::unlockedParentOIDs() const {
  // This takes the lock again while parentOIDs() already holds it, so the lock has to let the same
  // thread enter twice.
  const int count = parentCount();
  QList<OID> oids;
  oids.reserve(count);
  for (int index = 0; index < count; ++index) {
    // The id is stored in the commit itself, so the parent need not be present in the object
    // database, as it must be for parents().
    if (const git_oid* oid = git_commit_parent_id(m_libgitObject.object(), unsigned(index)))
      oids.append(OID(*oid));
  }
  return oids;
}

Tree Commit::tree() const {
  return withLock([this] { return unlockedTree(); });
}

Tree Commit::unlockedTree() const {
  LibGitHandle<git_tree> tree;
  LibGitError::check(git_commit_tree(out(tree), m_libgitObject.object()));
  return Tree(std::move(tree), m_repository);
}

std::optional<Index> Commit::mergeIndex(const Commit& other) const {
  return withLock([&] { return unlockedMergeIndex(other); });
}

std::optional<Index> Commit::unlockedMergeIndex(const Commit& other) const {
  git_merge_options options;
  git_merge_options_init(&options, GIT_MERGE_OPTIONS_VERSION);
  LibGitHandle<git_index> index;
  // Conflicts do not make this call fail: under the default options they are recorded as conflict
  // entries in the index, and the caller has to look for them there.
  LibGitError::check(git_merge_commits(out(index), m_repository->handle(), m_libgitObject.object(),
                                       other.m_libgitObject.object(), &options));
  if (!index) return std::nullopt;
  return Index(std::move(index), m_repository);
}

std::optional<Commit> Commit::mergeBase(const Commit& other) const {
  return withLock([&] { return unlockedMergeBase(other); });
}

std::optional<Commit> Commit::unlockedMergeBase(const Commit& other) const {
  git_oid base;
  const OID ours = oid();
  const OID theirs = other.oid();
  LibGitError::check(git_merge_base(&base, m_repository->handle(), ours.get(), theirs.get()));
  return m_repository->lookupCommit(OID(base));
}

void Commit::checkout(const QStringList& paths) const {
  withLock([&] {
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    // Forcing overwrites local changes in the files concerned. With pathspec matching off, a path
    // such as "*.txt" names just the file called that, not every text file.
    options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    withGitStrArray(paths, [&](git_strarray& array) {
      // Without paths the options keep their empty list, which libgit2 takes to mean the whole
      // tree.
      if (array.count > 0) options.paths = array;
      // The commit is accepted in place of a tree and peeled to its root tree. HEAD does not move.
      LibGitError::check(git_checkout_tree(
          m_repository->handle(), reinterpret_cast<const git_object*>(m_libgitObject.object()), &options));
    });
  });
}

CommitWrapper Commit::wrap(bool isStash) const { return CommitWrapper(*this, isStash); }

std::optional<Commit> Repository::commit(const OID& oid) const {
  return withLock([&] { return lookupCommit(oid); });
}

// Takes no lock itself, so the caller must hold it; the lookups by text end here too.
std::optional<Commit> Repository::lookupCommit(const OID& oid) const {
  LibGitHandle<git_commit> commit;
  LibGitError::check(git_commit_lookup(out(commit), handle(), oid.get()));
  if (!commit) return std::nullopt;
  return Commit(std::move(commit), repository());
}

std::optional<Commit> Repository::commit(const QString& revspec) const {
  return withLock([&]() -> std::optional<Commit> {
    LibGitHandle<git_annotated_commit> annotated;
    const QByteArray expression = revspec.toUtf8();
    LibGitError::check(git_annotated_commit_from_revspec(out(annotated), handle(), expression.constData()));
    if (!annotated) return std::nullopt;
    // The id belongs to the annotated commit, so it must be read while that handle is alive.
    const git_oid* id = git_annotated_commit_id(annotated.get());
    if (id == nullptr) return std::nullopt;
    return withLock([&] { return lookupCommit(OID(*id)); });
  });
}

std::optional<Commit> Repository::commitNamedBy(const QString& text) const {
  return withLock([&]() -> std::optional<Commit> {
    LibGitHandle<git_annotated_commit> annotated;
    const QByteArray expression = text.toUtf8();
    // The status is kept rather than passed straight to check(), so that text naming no commit can
    // be told from other failures before anything is thrown.
    int status = git_annotated_commit_from_revspec(out(annotated), handle(), expression.constData());
    // Each of these only says that the text names no commit.
    if (status == GIT_EAMBIGUOUS || status == GIT_EINVALIDSPEC || status == GIT_EPEEL) status = GIT_ENOTFOUND;
    // After the mapping above, an ambiguous short id, a malformed expression and the id of a
    // file's contents all end here as none.
    if (!LibGitError::found(status) || !annotated) return std::nullopt;
    const git_oid* id = git_annotated_commit_id(annotated.get());
    if (id == nullptr) return std::nullopt;
    return lookupCommit(OID(*id));
  });
}

}  // namespace vantry
