/*
 * Wraps a libgit2 index for reading, staging and conflict handling. The locking methods enter the
 * repository's lock and forward to their unlocked counterparts, which leave locking to the caller,
 * so that several steps can share one section. Entries leave as IndexEntry values, a missing one
 * as none. Staged changes stay in memory until unlockedWrite() puts them in the index file.
 */
#include "GitCore/git/Index.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"

namespace vantry {

namespace {

std::optional<IndexEntry> copied(const git_index_entry* entry) {
  // libgit2 answers a missing path or a position past the end with null. A record it does return
  // belongs to the index, so it is turned into a value before the index can change.
  if (!entry) return std::nullopt;
  return IndexEntry(*entry);
}

}  // namespace

Index::Index(LibGitHandle<git_index> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Index::name() const { return QStringLiteral("[index]"); }

std::optional<Commit> Index::peeledCommit() const { return std::nullopt; }

void Index::read(bool force) const {
  withLock([&] { unlockedRead(force); });
}

void Index::unlockedRead(bool force) const {
  // Without force the file is loaded again only if it changed on disk; a reload drops changes not
  // yet written.
  LibGitError::check(git_index_read(m_libgitObject.object(), force ? 1 : 0));
}

OID Index::checksum() const {
  return withLock([this] { return unlockedChecksum(); });
}

// Belongs to the index file as last read or written, so changes in memory do not show in it.
OID Index::unlockedChecksum() const { return OID(*git_index_checksum(m_libgitObject.object())); }

bool Index::hasConflicts() const {
  return withLock([this] { return unlockedHasConflicts(); });
}

bool Index::unlockedHasConflicts() const { return git_index_has_conflicts(m_libgitObject.object()) == 1; }

size_t Index::entryCount() const {
  return withLock([this] { return unlockedEntryCount(); });
}

size_t Index::unlockedEntryCount() const { return git_index_entrycount(m_libgitObject.object()); }

std::optional<IndexEntry> Index::unlockedEntry(size_t position) const {
  return copied(git_index_get_byindex(m_libgitObject.object(), position));
}

std::optional<IndexEntry> Index::entry(const QString& path) const {
  return withLock([&] { return unlockedEntry(path); });
}

std::optional<IndexEntry> Index::unlockedEntry(const QString& path) const {
  // Stage 0 is the merged entry. A path in conflict has only stages 1 to 3 and gives none here;
  // conflictEntries() finds those.
  return copied(git_index_get_bypath(m_libgitObject.object(), path.toUtf8().constData(), 0));
}

std::optional<ConflictEntries> Index::conflictEntries(const QString& path) const {
  return withLock([&] { return unlockedConflictEntries(path); });
}

std::optional<ConflictEntries> Index::unlockedConflictEntries(const QString& path) const {
  const git_index_entry* ancestor = nullptr;
  const git_index_entry* ours = nullptr;
  const git_index_entry* theirs = nullptr;
  const QByteArray bytes = path.toUtf8();
  const int status =
      git_index_conflict_get(&ancestor, &ours, &theirs, m_libgitObject.object(), bytes.constData());
  // libgit2 answers "not found" both for a path outside the index and, with
  // no message, for a tracked path without conflict stages: only the first
  // is a failure.
  if (status == GIT_ENOTFOUND && git_index_get_bypath(m_libgitObject.object(), bytes.constData(), 0))
    return std::nullopt;
  // A clean tracked path has left with none by now, as its stage 0 entry was found; a path unknown
  // to the index still carries GIT_ENOTFOUND and throws here.
  LibGitError::check(status);
  if (!ancestor && !ours && !theirs) return std::nullopt;
  // A side may be absent: a file added on both branches has no ancestor, so that member is none
  // while ours and theirs are filled.
  return ConflictEntries{copied(ancestor), copied(ours), copied(theirs)};
}

void Index::forEachConflict(const std::function<void(const ConflictEntries&)>& body) const {
  withLock([&] { unlockedForEachConflict(body); });
}

void Index::unlockedForEachConflict(const std::function<void(const ConflictEntries&)>& body) const {
  // hasConflicts() enters the lock again inside the section forEachConflict() holds, so this
  // relies on a lock that one thread can take twice.
  if (!hasConflicts()) return;
  LibGitHandle<git_index_conflict_iterator> iterator;
  if (!LibGitError::succeeded(git_index_conflict_iterator_new(out(iterator), m_libgitObject.object())))
    return;
  if (!iterator) return;
  const git_index_entry* ancestor = nullptr;
  const git_index_entry* ours = nullptr;
  const git_index_entry* theirs = nullptr;
  // Any nonzero status ends the walk, the normal end included. The iterator steps through the live
  // index, so the body must not add or remove entries.
  while (git_index_conflict_next(&ancestor, &ours, &theirs, iterator.get()) == 0)
    body(ConflictEntries{copied(ancestor), copied(ours), copied(theirs)});
}

void Index::updateAll() const {
  withLock([this] { unlockedUpdateAll(); });
}

void Index::unlockedUpdateAll() const {
  // The null path list means every tracked entry: changed files are staged again, deleted ones
  // dropped, and untracked files are not added.
  LibGitError::check(git_index_update_all(m_libgitObject.object(), nullptr, nullptr, nullptr));
}

void Index::unlockedWrite() const { LibGitError::check(git_index_write(m_libgitObject.object())); }

std::optional<Tree> Index::unlockedWriteTree() const {
  git_oid tree;
  // Writes tree objects, not the index file. An index with unresolved conflicts cannot become a
  // tree and throws.
  LibGitError::check(git_index_write_tree(&tree, m_libgitObject.object()));
  return m_repository->withLock([&] { return m_repository->unlockedTree(OID(tree)); });
}

void Index::unlockedAdd(const QString& path) const {
  // Reads the file from the working tree, so it must exist there; staging it also clears the
  // path's conflict stages.
  LibGitError::check(git_index_add_bypath(m_libgitObject.object(), path.toUtf8().constData()));
}

void Index::unlockedRemove(const QString& path) const {
  LibGitError::check(git_index_remove_bypath(m_libgitObject.object(), path.toUtf8().constData()));
}

void Index::unlockedAddConflict(const std::optional<IndexEntry>& ancestor,
                                const std::optional<IndexEntry>& ours,
                                const std::optional<IndexEntry>& theirs) const {
  // The records point into the IndexEntry values, which outlive the call.
  std::optional<git_index_entry> a, o, t;
  // An absent side stays empty and is passed as null, so a conflict without an ancestor records
  // just the other two stages.
  if (ancestor) a = ancestor->gitIndexEntry();
  if (ours) o = ours->gitIndexEntry();
  if (theirs) t = theirs->gitIndexEntry();
  LibGitError::check(git_index_conflict_add(m_libgitObject.object(), a ? &*a : nullptr, o ? &*o : nullptr,
                                            t ? &*t : nullptr));
}

// --- Repository: the index --------------------------------------------------

std::optional<Index> Repository::openIndex() const {
  // libgit2 hands out the repository's own index with one more reference, so wrappers made here
  // share their changes in memory. Failure gives none instead of throwing.
  LibGitHandle<git_index> index;
  if (!LibGitError::succeeded(git_repository_index(out(index), handle()))) return std::nullopt;
  if (!index) return std::nullopt;
  return Index(std::move(index), repository());
}

std::optional<Index> Repository::index() const {
  return withLock([this] { return openIndex(); });
}

}  // namespace vantry
