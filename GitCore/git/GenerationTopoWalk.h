#pragma once

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/OID.h"

#include <git2.h>

#include <QHash>
#include <QList>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace vantry {

class CommitGraphFile;
class GenerationTopoWalkStarts;

// The commits reachable from a set of starts in topological order, with or
// without time, exactly as libgit2 gives them (no commit before all its
// children; of the commits ready, the newest first, equal times broken as
// libgit2's heap breaks them, or without time the one made ready last),
// found a commit at a time: the commit-graph's
// generation numbers tell how deep the children of a commit can lie, so a
// commit is given as soon as every commit that could be its child has been
// read, instead of after the whole history. Commits newer than the graph are
// read from the object database and lie above every commit in it; without a
// graph every commit is, and the first call reads the whole history, as
// libgit2 does. The roots of a shallow clone are given without their
// parents, which were never fetched (libgit2's own walker fails on them).
// A parent that cannot be read ends its lane as a root would: the commits
// that can be read are all given, and then the first such failure.
//
// Not thread-safe; its owner serialises the calls. Reads the repository
// without its lock, as a libgit2 walker does.
class GenerationTopoWalk {
 public:
  // `starts`: commit ids in the order they were pushed, repeats allowed.
  // The graph, when there is one, must have passed CommitGraphFile's
  // checks, which order the generations along every edge. `shallow`: the
  // commits whose parents are not walked. `repository` is borrowed and must
  // outlive the walk. `remembered` (borrowed; none to learn it every time)
  // answers which starts no other start reaches, from memory or from
  // `rememberedFile`, for a walk with a graph and nothing shallow, and
  // keeps an answer learnt anew.
  GenerationTopoWalk(std::shared_ptr<const CommitGraphFile> graph, git_repository* repository,
                     const QList<OID>& starts, bool byTime, QSet<OID> shallow = {},
                     GenerationTopoWalkStarts* remembered = nullptr, QString rememberedFile = {});

  // The next commit; none at the end. The first call reads the graph's
  // rows down to the oldest start, unless which starts no other start
  // reaches is remembered (without a graph, it reads the whole history).
  // Throws LibGitError when a start cannot be read, and in place of the end
  // when a parent could not be.
  std::optional<OID> next();

 private:
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
  // Above every generation a graph holds (CommitGraphFile::walkGeneration).
  static constexpr std::uint64_t kInfinity = std::uint64_t(1) << 62;

  struct Node {
    std::int64_t time = 0;
    std::uint64_t generation = 0;
    // The graph position; for a commit outside the graph, its index in
    // m_outsideGraph.
    std::uint32_t position = 0;
    bool inGraph = true;
    // The node's parents run in m_parents from here, once it is counted.
    std::uint32_t firstParent = 0;
    std::uint16_t parentCount = 0;
    // 0: reached by nothing yet; otherwise one more than the children
    // counted and not yet given.
    std::int32_t indegree = 0;
    bool queuedForCounting = false;
    bool given = false;
  };
  using NodeIndex = std::uint32_t;

  struct CountingEntry {
    std::uint64_t generation;
    std::int64_t time;
    NodeIndex node;
    friend bool operator<(const CountingEntry& a, const CountingEntry& b) {
      if (a.generation != b.generation) return a.generation < b.generation;
      return a.time < b.time;
    }
  };

  void start();
  // Which of the starts no other start reaches: remembered, or learnt by
  // marking every commit down to the oldest start (without a graph, by
  // counting them, which the first commit then needs anyway).
  std::vector<bool> unreachedStarts(const std::vector<NodeIndex>& starts, const std::vector<OID>& ids);
  // The marking: the commits other starts reach, down to the oldest start,
  // without the nodes and counts the walk keeps. `complete` becomes false
  // when a parent could not be read.
  std::vector<bool> markUnreachedStarts(const std::vector<NodeIndex>& starts, bool& complete);
  // Readies the held-back starts that nothing gave: only a parent that
  // could not be read, where the remembered answer's walk read one, leaves
  // any.
  void readyHeldBackStarts();
  NodeIndex nodeInGraph(std::uint32_t position);
  NodeIndex nodeFor(const OID& oid);
  OID oidOf(NodeIndex node) const;
  void queueForCounting(NodeIndex node);
  // Counts the parents of every queued commit whose generation is at least
  // `generation`.
  void countDownTo(std::uint64_t generation);
  void countParents(NodeIndex node);
  // Asks for the graph rows of a counted commit's parents ahead of their
  // reading: a count meets the graph's commits in no order a cache foresees.
  void prefetchParents(NodeIndex node) const;
  // How many commits ahead of the one counted their parents are asked for.
  static constexpr std::size_t kPrefetchDistance = 16;

  // libgit2's queue of ready commits: a binary heap, newest first, or
  // without time a stack.
  static int compareTimes(const Node& a, const Node& b);
  void heapInsert(NodeIndex node);
  NodeIndex heapPop();

  std::shared_ptr<const CommitGraphFile> m_graph;
  git_repository* m_repository;
  QList<OID> m_starts;
  bool m_byTime;
  QSet<OID> m_shallow;
  GenerationTopoWalkStarts* m_remembered;
  QString m_rememberedFile;
  bool m_started = false;

  std::vector<Node> m_nodes;
  std::vector<NodeIndex> m_parents;
  // By graph position; kNoNode where no node is made yet.
  std::vector<NodeIndex> m_nodeOfPosition;
  struct OutsideCommit {
    OID oid;
    std::vector<OID> parents;
  };
  QHash<OID, NodeIndex> m_nodeOutsideGraph;
  std::vector<OutsideCommit> m_outsideGraph;
  std::priority_queue<CountingEntry> m_counting;
  // While a count runs: its lowest generation, and the commits it has still
  // to count, which need no order among themselves (counted from the front,
  // which m_countingFrom marks).
  static constexpr std::uint64_t kNotCounting = kInfinity + 1;
  std::uint64_t m_countingTo = kNotCounting;
  std::vector<NodeIndex> m_countingNow;
  std::size_t m_countingFrom = 0;
  // Every queued commit at or above this generation is counted; above
  // every generation until the first count.
  std::uint64_t m_countedDownTo = kInfinity + 1;
  std::vector<NodeIndex> m_ready;
  // The starts other starts reach, by the answer the walk started from;
  // each enters the ready commits once its last child is given.
  std::vector<NodeIndex> m_heldBack;
  std::optional<LibGitError> m_unreadParent;
  // The commits outside the graph that could not be read, with why.
  QHash<OID, LibGitError> m_unreadable;
};

}  // namespace vantry
