#pragma once

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/history/CommitIterator.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class CommitFilter;
class CommitSequence;
class OID;
class TreeCache;

// The commits of a walk that a path filter keeps, one per request. A commit
// that leaves every path of the filter as its first parent had it is passed
// over without being loaded: the filter would refuse it (a merge then
// differs from no parent for any path, and nothing was renamed). Every
// other commit is loaded and put to the filter. The check takes the two
// root trees from the commit-graph, or else from the commits' stored bytes,
// and reads the trees' stored bytes, neither parsing nor keeping them (nor
// leaving them in libgit2's caches), as nearly every commit of a long
// history is passed over.
// Called by one thread at a time, outside the repository lock.
class PathFilteredCommits final : public CommitIterator {
 public:
  PathFilteredCommits(std::shared_ptr<CommitSequence> sequence, std::shared_ptr<CommitFilter> filter,
                      std::shared_ptr<TreeCache> treeCache);

  std::optional<Commit> next() override;

 private:
  bool keepsEveryPath(const OID& oid);
  // The root trees of the commit and of its first parent, from the
  // commit-graph or else from the commits' stored bytes; false for a root
  // commit or when they cannot be read.
  bool rootTrees(const OID& oid, git_oid& tree, git_oid& parentTree);
  // The tree and first parent (none for a root commit) named in a commit's
  // stored bytes; false when it cannot be read.
  bool commitFields(const git_oid& commit, git_oid& tree, std::optional<git_oid>& firstParent) const;
  // The entry ids at the filter's paths below `tree`, in their order, read
  // from the stored tree objects: none for a path that is absent; false
  // when a tree cannot be read or a path has an empty component.
  bool entriesAt(const git_oid& tree, std::vector<std::optional<git_oid>>& entries);

  std::shared_ptr<CommitSequence> m_sequence;
  std::shared_ptr<CommitFilter> m_filter;
  std::shared_ptr<TreeCache> m_treeCache;
  LibGitHandle<git_odb> m_database;
  // The filter's paths as last read, and their components in UTF-8.
  QStringList m_paths;
  QList<QList<QByteArray>> m_pathComponents;
  // The entries of the paths in the last parent tree read: along a line of
  // history it is the next commit's own tree.
  std::optional<git_oid> m_lastParentTree;
  std::vector<std::optional<git_oid>> m_lastParentEntries;
  // The entries that the last checks found below the first folder of a
  // path (by its index), by that folder's id.
  struct FolderEntry {
    git_oid folder;
    std::size_t path;
    std::optional<git_oid> entry;
  };
  std::vector<FolderEntry> m_folderEntries;
  // Without the commit-graph: the first parent read last, with its own tree
  // and first parent.
  struct ParsedCommit {
    git_oid commit;
    git_oid tree;
    std::optional<git_oid> firstParent;
  };
  std::optional<ParsedCommit> m_lastParentCommit;
};

}  // namespace vantry
