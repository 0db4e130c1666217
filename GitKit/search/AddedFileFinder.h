#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Commit;
class OID;
class Repository;
class Tree;
class TreeCache;

// One entry a commit added: the folder that holds it ("" at the root, else
// "/" and the folder names joined with "/") and its own name.
struct SearchFileRep {
  QString parent;
  QString name;

  friend bool operator==(const SearchFileRep&, const SearchFileRep&) = default;
};

size_t qHash(const SearchFileRep& file, size_t seed = 0);

// The tree entries a commit added against its first parent, level by
// level, with everything below a new folder: the names of the file index.
// Equal subtrees are skipped by id without being opened, and every tree is
// read through the shared cache. Call it off the main thread, outside any
// lock section of the repository (the cache takes the lock).
class AddedFileFinder {
 public:
  AddedFileFinder(std::shared_ptr<Repository> repository, std::shared_ptr<TreeCache> treeCache);

  const std::shared_ptr<Repository>& repository() const { return m_repository; }
  const std::shared_ptr<TreeCache>& treeCache() const { return m_treeCache; }

  // In tree order; none for a merge, or when a root tree cannot be read.
  std::vector<SearchFileRep> addedFiles(const Commit& commit);
  // The same for a commit that is no merge, from the ids of its root tree
  // and of its first parent's (none for a root commit), for a walk that
  // reads the commits elsewhere: the ids name the same objects in every
  // repository of the same folder.
  std::vector<SearchFileRep> addedFiles(const OID& tree, const std::optional<OID>& parentTree);
  // The entries of `tree` that `parentTree` lacks at the same level, with
  // `path` as their parent.
  std::vector<SearchFileRep> addedFiles(const Tree& tree, const Tree& parentTree, const QString& path);
  // Every entry of `tree`, each folder before its contents.
  std::vector<SearchFileRep> allFiles(const Tree& tree, const QString& path);

 private:
  void appendAllFiles(const Tree& tree, const QString& path, std::vector<SearchFileRep>& files);
  void appendAddedFiles(const Tree& tree, const Tree& parentTree, const QString& path,
                        std::vector<SearchFileRep>& files);

  std::shared_ptr<Repository> m_repository;
  std::shared_ptr<TreeCache> m_treeCache;
};

}  // namespace vantry
