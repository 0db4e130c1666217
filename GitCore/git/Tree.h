#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

namespace vantry {

class Repository;
class TreeEntry;

// One folder level of a snapshot: a libgit2 tree with its repository and the
// folder path it stands for (none for a root tree; no leading or trailing
// "/"). Equal and hashed by the object id; the path takes no part. Copies,
// and every entry read from it, share the handle.
//
// Look-ups take the repository lock and throw LibGitError where told;
// entryCount(), iteration, equality and the display name read the loaded tree
// without the lock.
class Tree final : public GitObject<git_tree> {
 public:
  Tree(LibGitHandle<git_tree> handle, std::shared_ptr<Repository> repository,
       std::optional<QString> path = std::nullopt);

  // git_tree_lookup of `oid`; a root tree. Throws; none when libgit2 gives
  // no handle.
  static std::optional<Tree> make(const OID& oid, const std::shared_ptr<Repository>& repository);
  // The subtree an entry names, with the entry's path; none without a
  // libgit2 call when the entry is not a tree. Throws.
  static std::optional<Tree> make(const TreeEntry& entry, const std::shared_ptr<Repository>& repository);
  // The empty tree, stored in the repository's object database. Throws.
  static std::optional<Tree> emptyTree(const std::shared_ptr<Repository>& repository);

  // "Tree " and the first 7 digits of the id.
  QString name() const override;
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  // Throws: a tree never leads to a commit.
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_tree>& libgitObject() const override { return m_libgitObject; }
  // Zero for a tree without a handle.
  OID oid() const override;

  const std::optional<QString>& path() const { return m_path; }
  void setPath(std::optional<QString> path) { m_path = std::move(path); }

  // 0 for a tree without a handle.
  size_t entryCount() const;
  // None for a position outside 0 ..< entryCount().
  std::optional<TreeEntry> entry(size_t index) const;

  // An entry as the loaded tree holds it: nothing is copied and no lock is
  // taken, for walks that look at many entries and keep few. The name (the
  // stored UTF-8 bytes) is borrowed and lives as long as a copy of this tree.
  struct RawEntry {
    std::string_view name;
    OID oid;
    bool isTree;
  };
  // For a position inside 0 ..< entryCount() only.
  RawEntry rawEntry(size_t index) const;
  // None when the tree has no entry of that name; never throws.
  std::optional<TreeEntry> entry(const QString& name) const;
  // The entry at a "/"-separated path below this tree (its parent is this
  // tree). Throws, a missing path included (code -3).
  std::optional<TreeEntry> entryAtPath(const QString& path) const;

  // Entries in libgit2's stored order. The iterator keeps the tree alive.
  class EntryIterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TreeEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TreeEntry;

    EntryIterator() = default;
    EntryIterator(const Tree& parent, size_t index) : m_parent(&parent), m_index(index) {}
    TreeEntry operator*() const;
    EntryIterator& operator++() {
      ++m_index;
      return *this;
    }
    void operator++(int) { ++m_index; }
    friend bool operator==(const EntryIterator& a, const EntryIterator& b) { return a.m_index == b.m_index; }

   private:
    const Tree* m_parent = nullptr;
    size_t m_index = 0;
  };
  EntryIterator begin() const { return EntryIterator(*this, 0); }
  EntryIterator end() const { return EntryIterator(*this, entryCount()); }

  friend bool operator==(const Tree& a, const Tree& b) { return a.oid() == b.oid(); }

 private:
  LibGitObject<git_tree> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
  std::optional<QString> m_path;
};

inline size_t qHash(const Tree& tree, size_t seed = 0) { return tree.hashValue(seed); }

}  // namespace vantry
