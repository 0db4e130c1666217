#pragma once

#include "GitCore/git/OID.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Repository;

// The commits reachable from one commit and not from another in a shallow
// clone, whose roots count as having no parents, as git counts them:
// libgit2's walker fails on the parents such a clone never fetched. It goes
// as deep as libgit2's walker with a hidden commit goes, newest commit
// first, and stops once only hidden commits are left to read. A commit that
// cannot be read anywhere else is a failure, as it is to libgit2.
//
// Not thread-safe; its owner serialises the calls. Reads the repository
// without its lock, as a libgit2 walker does.
class ShallowExclusiveWalk {
 public:
  // Full reference names. A reference that cannot be read is skipped
  // (logged): without `pushing` the walk is empty, without `hiding` it
  // holds every commit of `pushing`.
  ShallowExclusiveWalk(std::shared_ptr<const Repository> repository, const QString& pushing,
                       const QString& hiding);
  // Commit ids: one that names no commit fails the first call of next().
  ShallowExclusiveWalk(std::shared_ptr<const Repository> repository, const OID& pushing, const OID& hiding);

  // The next exclusive commit, in no particular order; none at the end.
  // The first call reads as deep as the walk needs. Throws LibGitError when
  // a commit that is not a shallow root's missing parent cannot be read.
  std::optional<OID> next();

 private:
  struct Node {
    explicit Node(const OID& id) : oid(id) {}
    OID oid;
    std::int64_t time = 0;
    std::vector<OID> parents;
    bool parsed = false;
    bool hidden = false;
    bool queued = false;
    // Its parents were queued.
    bool walked = false;
    // Among commits of equal time, the one queued first comes first.
    std::uint64_t queuedAs = 0;
  };

  std::optional<OID> startCommit(const QString& referenceName) const;
  Node& node(const OID& oid);
  // Reads the commit's time and parents, once; throws LibGitError.
  void parse(Node& node);
  void hide(Node& node);
  // Hides the ancestors of a hidden commit that were read already.
  void hideAncestors(const Node& node);
  // The heap's order: newest first, of equal times the one queued first.
  static bool comesLater(const Node* a, const Node* b);
  void enqueue(Node& node);
  Node& dequeue();
  void walk();

  std::shared_ptr<const Repository> m_repository;
  QSet<OID> m_shallow;
  std::optional<OID> m_pushing;
  std::optional<OID> m_hiding;
  bool m_walked = false;
  std::deque<Node> m_nodes;
  QHash<OID, Node*> m_nodeOf;
  // A heap, newest first.
  std::vector<Node*> m_queue;
  std::uint64_t m_queuedCount = 0;
  qsizetype m_visibleQueued = 0;
  std::vector<Node*> m_found;
  std::size_t m_nextFound = 0;
};

}  // namespace vantry
