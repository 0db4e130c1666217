/*
 * Lists what a commit added by walking its tree beside its first parent's. The commit overload
 * works out the two root ids, the id overload opens them through the cache, and appendAddedFiles()
 * compares level with level, handing each new folder to appendAllFiles(). The recursion appends to
 * one vector passed down by reference. A subtree that the cache cannot give adds nothing below it
 * and does not stop the walk.
 */
#include "GitKit/search/AddedFileFinder.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeCache.h"

#include <QHash>

namespace vantry {

namespace {

// From the root's empty path, "src" gives "/src", and "ui" below that "/src/ui".
QString extended(const QString& path, const QString& name) { return path + QLatin1Char('/') + name; }

QString textOf(std::string_view name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

}  // namespace

// Hashes the same two fields that operator== compares, so equal entries hash alike, as QHash
// needs.
size_t qHash(const SearchFileRep& file, size_t seed) { return qHashMulti(seed, file.parent, file.name); }

AddedFileFinder::AddedFileFinder(std::shared_ptr<Repository> repository, std::shared_ptr<TreeCache> treeCache)
    : m_repository(std::move(repository)), m_treeCache(std::move(treeCache)) {}

std::vector<SearchFileRep> AddedFileFinder::addedFiles(const Commit& commit) {
  // Against its first parent, a merge would list again what the merged branch's commits added.
  if (commit.isMerge()) return {};
  if (commit.parentCount() == 0) return addedFiles(commit.treeID(), std::nullopt);
  const std::optional<Commit> parent = tryLibGit([&] { return commit.firstParent(); });
  // A parent that cannot be read leaves what the commit added unknown.
  if (!parent) return {};
  return addedFiles(commit.treeID(), parent->treeID());
}

std::vector<SearchFileRep> AddedFileFinder::addedFiles(const OID& treeID,
                                                       const std::optional<OID>& parentTreeID) {
  const std::optional<Tree> tree = m_treeCache->tree(treeID);
  if (!tree) return {};
  if (!parentTreeID) return allFiles(*tree, QString());
  const std::optional<Tree> parentTree = m_treeCache->tree(*parentTreeID);
  // An unreadable parent tree gives nothing, since otherwise every entry would pass for added.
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
    const Tree::RawEntry entry = tree.rawEntry(i);
    const QString name = textOf(entry.name);
    // The folder itself is listed even when its subtree cannot be read.
    files.push_back({path, name});
    if (!entry.isTree) continue;
    if (const std::optional<Tree> subtree = m_treeCache->tree(entry.oid))
      appendAllFiles(*subtree, extended(path, name), files);
  }
}

// Both trees list their entries in git's order, so one forward cursor into
// the parent's entries finds each name that both have. Entries are compared
// as stored, and a name is made only for what is added: most entries of a
// commit's trees are unchanged.
void AddedFileFinder::appendAddedFiles(const Tree& tree, const Tree& parentTree, const QString& path,
                                       std::vector<SearchFileRep>& files) {
  if (tree == parentTree) return;
  const size_t count = tree.entryCount();
  const size_t parentCount = parentTree.entryCount();
  size_t cursor = 0;
  for (size_t i = 0; i < count; ++i) {
    const Tree::RawEntry entry = tree.rawEntry(i);
    std::optional<Tree::RawEntry> match;
    // The cursor moves only on a match, so a new name scans to the end without losing the place.
    // With a, c in the parent and a, b, c here: a matches and sets the cursor to 1, b finds
    // nothing and is added, and c still matches at 1.
    for (size_t k = cursor; k < parentCount; ++k) {
      const Tree::RawEntry candidate = parentTree.rawEntry(k);
      if (candidate.name == entry.name) {
        match = candidate;
        cursor = k + 1;
        break;
      }
    }
    if (!match) {
      const QString name = textOf(entry.name);
      files.push_back({path, name});
      if (entry.isTree) {
        if (const std::optional<Tree> subtree = m_treeCache->tree(entry.oid))
          appendAllFiles(*subtree, extended(path, name), files);
      }
      continue;
    }
    // A changed file is not an addition, and a folder with the same id has the same contents.
    if (!entry.isTree || entry.oid == match->oid) continue;
    const std::optional<Tree> subtree = m_treeCache->tree(entry.oid);
    if (!subtree) continue;
    const QString entryPath = extended(path, textOf(entry.name));
    // Where a file became a folder the name is not new, so only the contents are listed.
    if (!match->isTree) {
      appendAllFiles(*subtree, entryPath, files);
    } else if (const std::optional<Tree> parentSubtree = m_treeCache->tree(match->oid)) {
      appendAddedFiles(*subtree, *parentSubtree, entryPath, files);
    }
  }
}

}  // namespace vantry
