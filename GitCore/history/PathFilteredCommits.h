#pragma once

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/StoredObjectReadAhead.h"
#include "GitCore/history/CommitIterator.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class CommitFilter;
class CommitSequence;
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
//
// The walk's ids are taken a window ahead of their checks, with their root
// trees, and the first parents' root trees (which differ for nearly every
// commit) are read ahead on a thread of their own (StoredObjectReadAhead):
// the check then scans bytes already read. What is read ahead does not
// depend on the paths, which grow at renames; the checks themselves still
// run one commit at a time in walk order.
// Called by one thread at a time, outside the repository lock.
class PathFilteredCommits final : public CommitIterator {
 public:
  PathFilteredCommits(std::shared_ptr<CommitSequence> sequence, std::shared_ptr<CommitFilter> filter,
                      std::shared_ptr<TreeCache> treeCache);
  ~PathFilteredCommits() override;

  std::optional<Commit> next() override;

 private:
  using Ticket = StoredObjectReadAhead::Ticket;
  static constexpr Ticket kNoTicket = ~Ticket(0);

  // An id taken from the sequence ahead of its check, with its root trees.
  struct Pending {
    OID oid;
    // Whether its root tree and its first parent's were read (false for a
    // root commit), and the two.
    bool hasTrees = false;
    git_oid tree{};
    git_oid parentTree{};
    // The read-ahead's tickets for the two trees, or kNoTicket; and the
    // first ticket asked for with this commit or after it.
    Ticket treeTicket = kNoTicket;
    Ticket parentTreeTicket = kNoTicket;
    Ticket firstTicket = 0;
  };

  // The next id of the walk, taking more ahead when the window runs low.
  std::optional<Pending> nextPending();
  void takeAhead();
  bool keepsEveryPath(const Pending& commit);
  // The root trees of the commit and of its first parent, from the
  // commit-graph or else from the commits' stored bytes; false for a root
  // commit or when they cannot be read.
  bool rootTrees(const OID& oid, git_oid& tree, git_oid& parentTree);
  // The tree and first parent (none for a root commit) named in a commit's
  // stored bytes; false when it cannot be read.
  bool commitFields(const git_oid& commit, git_oid& tree, std::optional<git_oid>& firstParent) const;
  // The entry ids at the filter's paths below `tree`, in their order, read
  // from the stored tree objects (the root from the read-ahead's `ticket`
  // when it has it): none for a path that is absent; false when a tree
  // cannot be read or a path has an empty component.
  bool entriesAt(const git_oid& tree, Ticket ticket, std::vector<std::optional<git_oid>>& entries);
  // Matches the entries of one tree's stored bytes against the component at
  // `level` of the paths in m_group; false when the bytes are malformed.
  bool scanTree(const char* data, std::size_t size, qsizetype level,
                std::vector<std::optional<git_oid>>& entries);
  void setPaths(const QStringList& paths);

  std::shared_ptr<CommitSequence> m_sequence;
  std::shared_ptr<CommitFilter> m_filter;
  std::shared_ptr<TreeCache> m_treeCache;
  LibGitHandle<git_odb> m_database;
  // Set once a commit the walk gave could not be loaded: nothing follows.
  bool m_isOver = false;

  // The ids taken ahead, oldest first; the root tree of the last one's
  // first parent, which the next one's check will have scanned.
  std::deque<Pending> m_pending;
  std::optional<git_oid> m_lastPendingParentTree;
  std::vector<git_oid> m_requests;

  // The filter's paths as last read, and their components in UTF-8: path
  // k's are m_components[m_pathStarts[k]] up to m_pathStarts[k + 1], each
  // a range of m_componentText.
  QStringList m_paths;
  struct Component {
    std::uint32_t offset;
    std::uint32_t size;
  };
  QByteArray m_componentText;
  std::vector<Component> m_components;
  std::vector<std::size_t> m_pathStarts;
  // Each path's progress through one entriesAt call, kept to spare the
  // allocations; m_group holds the paths that wait for one tree.
  struct PathWalk {
    git_oid reached;
    bool open;
    bool grouped;
    bool matched;
    std::optional<git_oid> firstFolder;
  };
  std::vector<PathWalk> m_walks;
  std::vector<std::size_t> m_group;
  // The entries of the paths in the commit's tree, and in the last parent
  // tree read: along a line of history it is the next commit's own tree.
  std::vector<std::optional<git_oid>> m_entries;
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

  // Last, so that its thread is stopped and joined before anything it was
  // asked for goes.
  std::unique_ptr<StoredObjectReadAhead> m_readAhead;
};

}  // namespace vantry
