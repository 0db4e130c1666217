/*
 * Decides which commits a walk filtered by paths keeps, by comparing the tree entry of each path
 * in a commit with the entry in its parent. isIncluded takes one copy of the path list, hands
 * commits with two or more parents to isMergeIncluded, and for the others looks up a rename source
 * whenever a path is new in the commit. Old names found that way join the shared, mutex-guarded
 * list and are announced on the main queue. Commits therefore have to be checked from newer to
 * older, or an older commit is tested before the name it used is known.
 */
#include "GitCore/repository/CommitFilter.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeCache.h"
#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"

#include <cstring>
#include <vector>

namespace vantry {

namespace {

// An absent tree gives an absent entry, so in a commit without a parent every path that exists
// looks newly added.
std::optional<TreeEntry> entryAt(const QString& path, const std::optional<Tree>& tree, TreeCache& treeCache) {
  if (!tree) return std::nullopt;
  return treeCache.lookUpEntry(path, *tree);
}

// None when libgit2 fails (the failure is logged) or makes no diff.
std::shared_ptr<Diff> treeDiff(git_diff_options options, const Commit& commit,
                               const std::optional<Tree>& oldTree, const std::optional<Tree>& newTree,
                               std::optional<Diff::FindRenamesAndCopiesOptions> renames) {
  // Both a libgit2 failure and an empty result end up as a null pointer, so callers need a single
  // test.
  return tryLibGit([&] { return Diff::treeToTree(options, commit.repository(), oldTree, newTree, renames); })
      .value_or(nullptr);
}

}  // namespace

// An empty list handed straight to the constructor is not refused; isIncluded then accepts every
// commit.
std::shared_ptr<CommitFilter> CommitFilter::make(Source source, QStringList paths) {
  if (paths.isEmpty()) return nullptr;
  return std::make_shared<CommitFilter>(std::move(source), std::move(paths));
}

CommitFilter::CommitFilter(Source source, QStringList paths)
    : m_source(std::move(source)), m_paths(std::move(paths)) {}

QStringList CommitFilter::paths() const {
  std::lock_guard lock(m_pathsMutex);
  return m_paths;
}

void CommitFilter::setPaths(QStringList paths) {
  std::lock_guard lock(m_pathsMutex);
  m_paths = std::move(paths);
}

void CommitFilter::appendPaths(const QStringList& paths) {
  std::lock_guard lock(m_pathsMutex);
  m_paths.append(paths);
}

bool CommitFilter::isIncluded(const Commit& commit, TreeCache& treeCache) {
  // The copy lets the slow tree and diff work run without the paths mutex. Names appended
  // meanwhile by another thread are first seen by the next check.
  const QStringList snapshot = paths();
  if (snapshot.isEmpty()) return true;
  const std::shared_ptr<Repository> repository = commit.repository();
  if (repository->withLock([&] { return commit.unlockedParentCount(); }) >= 2) {
    return isMergeIncluded(commit, treeCache);
  }
  const std::optional<Tree> tree = treeCache.tree(commit.treeID());
  // A parent that cannot be read counts as none: the commit is compared
  // with an absent tree.
  std::optional<Tree> parentTree;
  // An empty list from the graph means a root commit: parentTree stays unset and the parent is not
  // read again. Only a commit the graph does not hold takes the fallback through libgit2.
  if (const std::optional<QList<OID>> parentTrees = parentTreesFromGraph(commit)) {
    if (!parentTrees->isEmpty()) parentTree = treeCache.tree(parentTrees->first());
  } else if (const std::optional<Commit> parent = tryLibGit([&] { return commit.firstParent(); })) {
    parentTree = treeCache.tree(parent->treeID());
  }

  qsizetype counted = 0;
  bool included = false;
  QStringList newPaths;
  for (const QString& path : snapshot) {
    const std::optional<TreeEntry> entry = entryAt(path, tree, treeCache);
    const std::optional<TreeEntry> parentEntry = entryAt(path, parentTree, treeCache);
    // A path in neither tree says nothing about this commit, for instance an old name that no
    // longer exists here.
    if (!entry && !parentEntry) continue;
    if (!entry) {
      ++counted;
      included = true;
    } else if (!parentEntry) {
      ++counted;
      OSLog::larkspan().debug("checking for %{public}@", {commit.oid().rawValue()});
      // Example: with the paths [b.txt], a commit that renames a.txt to b.txt has an entry for
      // b.txt and no parent entry. The lookup returns a.txt, the list becomes [b.txt, a.txt], and
      // older commits are tested against both.
      if (const std::optional<QString> oldPath = renameSource(path, commit)) {
        OSLog::larkspan().debug("found rename");
        newPaths.append(*oldPath);
      }
      included = true;
    } else if (counted == 0) {
      // Entries are compared by object id. For a directory that is the id of its tree, which
      // changes with any file below it.
      if (entry->oid() == parentEntry->oid()) continue;
      ++counted;
      included = true;
    } else {
      // An earlier path has already settled the answer, so the ids are not compared. The loop
      // still goes on, because a later path may be new in this commit and need its old name looked
      // up.
      ++counted;
    }
    if (counted == snapshot.size()) break;
  }
  if (!newPaths.isEmpty()) appendPaths(newPaths);
  postRenamedFiles(newPaths, repository);
  return included;
}

// For each path the parents are tried until one has the same entry or lacks the path; either ends
// the check for that path. Example: with entry X here and Y and Z in two parents the merge
// belongs, with X and Z it does not.
bool CommitFilter::isMergeIncluded(const Commit& commit, TreeCache& treeCache) {
  const QStringList snapshot = paths();
  if (snapshot.isEmpty()) return true;
  const std::optional<Tree> tree = treeCache.tree(commit.treeID());
  std::optional<QList<OID>> parentTrees = parentTreesFromGraph(commit);
  for (const QString& path : snapshot) {
    // Reached only when the graph has no answer. The trees read here are kept for the remaining
    // paths, so the parents are read at most once.
    if (!parentTrees) {
      // A parent that cannot be read makes the list empty.
      QList<OID> trees;
      for (const Commit& parent : tryLibGit([&] { return commit.parents(); }).value_or(QList<Commit>()))
        trees.append(parent.treeID());
      if (trees.isEmpty()) return true;
      parentTrees = std::move(trees);
    }
    if (parentTrees->isEmpty()) return true;
    const std::optional<TreeEntry> entry = entryAt(path, tree, treeCache);
    bool differsFromEvery = bool(entry);
    for (const OID& parentTree : std::as_const(*parentTrees)) {
      if (!differsFromEvery) break;
      const std::optional<TreeEntry> parentEntry = entryAt(path, treeCache.tree(parentTree), treeCache);
      differsFromEvery = parentEntry && parentEntry->oid() != entry->oid();
    }
    if (differsFromEvery) return true;
  }
  return false;
}

std::optional<QList<OID>> CommitFilter::parentTreesFromGraph(const Commit& commit) {
  const std::shared_ptr<Repository> repository = commit.repository();
  if (!repository) return std::nullopt;
  const std::shared_ptr<const CommitGraphFile>& graph = repository->commitGraph();
  if (!graph) return std::nullopt;
  const OID commitOid = commit.oid();
  // The graph is searched by the raw bytes of the id, not by its hexadecimal text.
  const std::optional<std::uint32_t> index = graph->find(
      QByteArrayView(reinterpret_cast<const char*>(commitOid.get()->id), CommitGraphFile::kHashSize));
  if (!index) return std::nullopt;
  QList<OID> trees;
  // Root trees come straight from the graph, which spares reading each parent commit. The order of
  // the parents is kept, and isIncluded relies on the first one.
  for (std::uint32_t parent : graph->parents(*index)) {
    git_oid tree;
    std::memcpy(tree.id, graph->rootTree(parent).data(), CommitGraphFile::kHashSize);
    trees.append(OID(tree));
  }
  return trees;
}

// Works in two passes: a plain diff collects the deleted files, then a second diff with rename
// detection is limited to `path` and those files. The repository lock is held throughout, which is
// why the unlocked accessors are used.
std::optional<QString> CommitFilter::renameSource(const QString& path, const Commit& commit) {
  const std::shared_ptr<Repository> repository = commit.repository();
  return repository->withLock([&]() -> std::optional<QString> {
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Paths are file names, not patterns.
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    // A tree that cannot be read counts as absent.
    std::optional<Tree> oldTree;
    if (commit.unlockedParentCount() > 0)
      oldTree = tryLibGit([&] { return commit.unlockedParent(0).unlockedTree(); });
    const std::optional<Tree> newTree = tryLibGit([&] { return commit.unlockedTree(); });
    const std::shared_ptr<Diff> all = treeDiff(options, commit, oldTree, newTree, std::nullopt);
    if (!all) return std::nullopt;
    // `path` alone would leave rename detection no old file to pair it with, so every deleted file
    // is added as a candidate.
    QStringList pathspec{path};
    for (const DeltaLite& delta : all->liteDeltas()) {
      if (delta.type == DeltaType::deleted && delta.oldFile) pathspec.append(delta.oldFile->path);
    }
    // Nothing was deleted, so no file can have been renamed to `path` and the second diff is
    // skipped.
    if (pathspec.size() == 1) return std::nullopt;
    const std::shared_ptr<Diff> renames = withGitStrArray(pathspec, [&](git_strarray& array) {
      options.pathspec = array;
      return treeDiff(options, commit, oldTree, newTree,
                      Diff::FindRenamesAndCopiesOptions{false, false, true});
    });
    if (!renames) return std::nullopt;
    for (const DeltaLite& delta : renames->liteDeltas()) {
      // The first delta whose new side is `path` decides; if it is not a rename, the file was
      // simply added.
      if (!delta.newFile || delta.newFile->path != path) continue;
      if (delta.type == DeltaType::renamed && delta.oldFile) return delta.oldFile->path;
      return std::nullopt;
    }
    return std::nullopt;
  });
}

void CommitFilter::postRenamedFiles(const QStringList& paths, const std::shared_ptr<Repository>& repository) {
  if (paths.isEmpty()) return;
  // The lambda holds its own copy of the names and a shared pointer, so the repository outlives
  // the wait for the main queue.
  platform::DispatchQueue::main().async([paths, repository] {
    platform::NotificationCenter::defaultCenter().post(filterDidFindRenamedFilesNotification(), repository,
                                                       {{QStringLiteral("newPaths"), paths}});
  });
}

}  // namespace vantry
