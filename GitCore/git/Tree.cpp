/*
 * Loads libgit2 trees by id or entry and hands out their entries. The make() functions and
 * emptyTree() produce a Tree around a loaded handle; the look-ups then find an entry by position,
 * name or path and wrap it in a TreeEntry with this Tree as its parent. Look-ups that return a
 * TreeEntry run under the repository lock, while rawEntry() and the iterator read the loaded tree
 * directly.
 */
#include "GitCore/git/Tree.h"

#include "GitCore/git/Blob.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/TreeEntry.h"

namespace vantry {

namespace {

// Must run inside the lock. Both callers test the handle again, so a null one gives no Tree at
// all.
LibGitHandle<git_tree> lookUpTree(git_repository* repository, const OID& oid) {
  LibGitHandle<git_tree> tree;
  LibGitError::check(git_tree_lookup(out(tree), repository, oid.get()));
  return tree;
}

}  // namespace

Tree::Tree(LibGitHandle<git_tree> handle, std::shared_ptr<Repository> repository, std::optional<QString> path)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)), m_path(std::move(path)) {}

std::optional<Tree> Tree::make(const OID& oid, const std::shared_ptr<Repository>& repository) {
  return repository->withLock([&] { return repository->unlockedTree(oid); });
}

std::optional<Tree> Tree::make(const TreeEntry& entry, const std::shared_ptr<Repository>& repository) {
  if (!entry.isTree()) return std::nullopt;
  return repository->withLock([&]() -> std::optional<Tree> {
    // The subtree is read from the repository that owns the parent's handle, while the new Tree
    // keeps the one passed in; callers have to pass the repository the entry came from.
    LibGitHandle<git_tree> tree =
        lookUpTree(git_tree_owner(entry.parent().libgitObject().object()), entry.oid());
    if (!tree) return std::nullopt;
    return Tree(std::move(tree), repository, entry.path());
  });
}

std::optional<Tree> Tree::emptyTree(const std::shared_ptr<Repository>& repository) {
  return repository->withLock([&]() -> std::optional<Tree> {
    LibGitHandle<git_treebuilder> builder;
    // A null source starts the builder without entries. Writing it gives the same id each time,
    // because an id follows from the content.
    LibGitError::check(git_treebuilder_new(out(builder), repository->handle(), nullptr));
    if (!builder) return std::nullopt;
    git_oid id;
    LibGitError::check(git_treebuilder_write(&id, builder.get()));
    LibGitHandle<git_object> object;
    // Writing yields only an id, so the tree is loaded in a second step.
    LibGitError::check(git_object_lookup(out(object), repository->handle(), &id, GIT_OBJECT_TREE));
    if (!object) return std::nullopt;
    return Tree(LibGitHandle<git_tree>(reinterpret_cast<git_tree*>(object.release())), repository);
  });
}

QString Tree::name() const { return QStringLiteral("Tree ") + oid().shortRawValue(); }

std::optional<Commit> Tree::peeledCommit() const {
  return peelToCommit(m_repository, reinterpret_cast<const git_object*>(m_libgitObject.object()));
}

OID Tree::oid() const { return m_libgitObject ? gitObjectId(m_libgitObject.object()) : OID::zero(); }

size_t Tree::entryCount() const { return m_libgitObject ? git_tree_entrycount(m_libgitObject.object()) : 0; }

std::optional<TreeEntry> Tree::entry(size_t index) const {
  if (!m_libgitObject) return std::nullopt;
  return withLock([&]() -> std::optional<TreeEntry> {
    // libgit2 lends this pointer from inside the tree, so it is valid only while the tree's handle
    // lives. An index past the end gives null.
    const git_tree_entry* entry = git_tree_entry_byindex(m_libgitObject.object(), index);
    if (!entry) return std::nullopt;
    return TreeEntry(*this, entry);
  });
}

// Checks neither handle nor index: a null entry would be dereferenced below.
Tree::RawEntry Tree::rawEntry(size_t index) const {
  const git_tree_entry* entry = git_tree_entry_byindex(m_libgitObject.object(), index);
  // isTree is false for files and for submodule entries, whose type is a commit.
  return {git_tree_entry_name(entry), OID(*git_tree_entry_id(entry)),
          git_tree_entry_type(entry) == GIT_OBJECT_TREE};
}

std::optional<TreeEntry> Tree::entry(const QString& name) const {
  if (!m_libgitObject) return std::nullopt;
  return withLock([&]() -> std::optional<TreeEntry> {
    // Matches one level only: "src/a.cpp" is not found here, but entryAtPath() follows it.
    const git_tree_entry* entry = git_tree_entry_byname(m_libgitObject.object(), name.toUtf8().constData());
    if (!entry) return std::nullopt;
    return TreeEntry(*this, entry);
  });
}

std::optional<TreeEntry> Tree::entryAtPath(const QString& path) const {
  return withLock([&]() -> std::optional<TreeEntry> {
    // Unlike the other two look-ups, git_tree_entry_bypath returns an entry the caller owns, so a
    // handle frees it.
    LibGitHandle<git_tree_entry> entry;
    LibGitError::check(git_tree_entry_bypath(out(entry), m_libgitObject.object(), path.toUtf8().constData()));
    if (!entry) return std::nullopt;
    return TreeEntry(*this, entry.get());
  });
}

// The position must be below entryCount(), so neither end() nor a default-constructed iterator,
// whose parent is null, may be dereferenced.
TreeEntry Tree::EntryIterator::operator*() const {
  // Reads the loaded tree without the lock, as iteration does.
  return TreeEntry(*m_parent, git_tree_entry_byindex(m_parent->libgitObject().object(), m_index));
}

// --- Commit: its tree's id ---------------------------------------------------

OID Commit::treeID() const { return OID(*git_commit_tree_id(libgitObject().object())); }

// --- Repository: trees by id ------------------------------------------------

std::optional<Tree> Repository::unlockedTree(const OID& oid) const {
  LibGitHandle<git_tree> tree = lookUpTree(handle(), oid);
  if (!tree) return std::nullopt;
  // No path is given, so the result counts as a root tree even when the id is that of a subfolder.
  return Tree(std::move(tree), repository());
}

}  // namespace vantry
