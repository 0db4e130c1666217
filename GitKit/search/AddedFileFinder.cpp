#include "GitKit/search/AddedFileFinder.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/git/TreeEntry.h"

#include <QHash>

namespace vantry {

namespace {

QString extended(const QString& path, const QString& name) { return path + QLatin1Char('/') + name; }

}  // namespace

size_t qHash(const SearchFileRep& file, size_t seed) { return qHashMulti(seed, file.parent, file.name); }

AddedFileFinder::AddedFileFinder(std::shared_ptr<Repository> repository, std::shared_ptr<TreeCache> treeCache)
    : m_repository(std::move(repository)), m_treeCache(std::move(treeCache)) {}

std::vector<SearchFileRep> AddedFileFinder::addedFiles(const Commit& commit) {
  if (commit.isMerge()) return {};
  const std::optional<Tree> tree = m_treeCache->tree(commit.treeID());
  if (!tree) return {};
  if (commit.parentCount() == 0) return allFiles(*tree, QString());
  const std::optional<Commit> parent = tryLibGit([&] { return commit.firstParent(); });
  // A parent that cannot be read leaves what the commit added unknown.
  if (!parent) return {};
  const std::optional<Tree> parentTree = m_treeCache->tree(parent->treeID());
  if (!parentTree || *tree == *parentTree) return {};
  return addedFiles(*tree, *parentTree, QString());
}

std::vector<SearchFileRep> AddedFileFinder::addedFiles(const Tree& tree, const Tree& parentTree,
                                                       const QString& path) {
  std::vector<SearchFileRep> files;
  appendAddedFiles(tree, parentTree, path, files);
  return files;
}

std::vector<SearchFileRep> AddedFileFinder::allFiles(const Tree& tree, const QString& path) {
  std::vector<SearchFileRep> files;
  appendAllFiles(tree, path, files);
  return files;
}

void AddedFileFinder::appendAllFiles(const Tree& tree, const QString& path,
                                     std::vector<SearchFileRep>& files) {
  const size_t count = tree.entryCount();
  for (size_t i = 0; i < count; ++i) {
    const std::optional<TreeEntry> entry = tree.entry(i);
    if (!entry) continue;
    files.push_back({path, entry->name()});
    if (!entry->isTree()) continue;
    if (const std::optional<Tree> subtree = m_treeCache->tree(entry->oid()))
      appendAllFiles(*subtree, extended(path, entry->name()), files);
  }
}

// Both trees list their entries in git's order, so one forward cursor into
// the parent's entries finds each name that both have.
void AddedFileFinder::appendAddedFiles(const Tree& tree, const Tree& parentTree, const QString& path,
                                       std::vector<SearchFileRep>& files) {
  if (tree == parentTree) return;
  const size_t count = tree.entryCount();
  const size_t parentCount = parentTree.entryCount();
  size_t cursor = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::optional<TreeEntry> entry = tree.entry(i);
    if (!entry) continue;
    std::optional<TreeEntry> match;
    for (size_t k = cursor; k < parentCount; ++k) {
      std::optional<TreeEntry> candidate = parentTree.entry(k);
      if (candidate && candidate->name() == entry->name()) {
        match = std::move(candidate);
        cursor = k + 1;
        break;
      }
    }
    const QString entryPath = extended(path, entry->name());
    if (!match) {
      files.push_back({path, entry->name()});
      if (entry->isTree()) {
        if (const std::optional<Tree> subtree = m_treeCache->tree(entry->oid()))
          appendAllFiles(*subtree, entryPath, files);
      }
      continue;
    }
    if (!entry->isTree() || *entry == *match) continue;
    const std::optional<Tree> subtree = m_treeCache->tree(entry->oid());
    if (!subtree) continue;
    if (!match->isTree()) {
      appendAllFiles(*subtree, entryPath, files);
    } else if (const std::optional<Tree> parentSubtree = m_treeCache->tree(match->oid())) {
      appendAddedFiles(*subtree, *parentSubtree, entryPath, files);
    }
  }
}

}  // namespace vantry
