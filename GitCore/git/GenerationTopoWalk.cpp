#include "GitCore/git/GenerationTopoWalk.h"

#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/GenerationTopoWalkStarts.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"

#include <algorithm>
#include <utility>

namespace vantry {

GenerationTopoWalk::GenerationTopoWalk(std::shared_ptr<const CommitGraphFile> graph,
                                       git_repository* repository, const QList<OID>& starts, bool byTime,
                                       QSet<OID> shallow, GenerationTopoWalkStarts* remembered,
                                       QString rememberedFile)
    : m_graph(std::move(graph)),
      m_repository(repository),
      m_starts(starts),
      m_byTime(byTime),
      m_shallow(std::move(shallow)),
      m_remembered(remembered),
      m_rememberedFile(std::move(rememberedFile)),
      m_nodeOfPosition(m_graph ? m_graph->commitCount() : 0, kNoNode) {
  // Room for all of the graph at once, which a whole walk fills.
  m_nodes.reserve(m_nodeOfPosition.size());
  m_parents.reserve(m_nodeOfPosition.size() + m_nodeOfPosition.size() / 4);
}

GenerationTopoWalk::NodeIndex GenerationTopoWalk::nodeInGraph(std::uint32_t position) {
  NodeIndex& slot = m_nodeOfPosition[position];
  if (slot != kNoNode) return slot;
  slot = NodeIndex(m_nodes.size());
  Node& node = m_nodes.emplace_back();
  node.position = position;
  node.generation = m_graph->walkGeneration(position);
  node.time = m_graph->commitTime(position);
  return slot;
}

GenerationTopoWalk::NodeIndex GenerationTopoWalk::nodeFor(const OID& oid) {
  if (const std::optional<std::uint32_t> position =
          m_graph ? m_graph->find(QByteArrayView(reinterpret_cast<const char*>(oid.oid().id), GIT_OID_RAWSZ))
                  : std::nullopt)
    return nodeInGraph(*position);
  const auto found = m_nodeOutsideGraph.constFind(oid);
  if (found != m_nodeOutsideGraph.constEnd()) return *found;
  // The marking and the count both ask for an unreadable parent: the
  // failure is logged once, by the first.
  if (const auto failed = m_unreadable.constFind(oid); failed != m_unreadable.constEnd()) throw *failed;
  // The object gives the time at once, so that the node can be queued; its
  // parents become nodes only when it is counted, so that a long run of
  // commits newer than the graph is read in a loop, not a recursion.
  LibGitHandle<git_commit> commit;
  if (const int status = git_commit_lookup(out(commit), m_repository, oid.get())) {
    const LibGitError failure = LibGitError::fromFailedCall(status);
    m_unreadable.insert(oid, failure);
    throw failure;
  }
  OutsideCommit outside{oid, {}};
  const unsigned int count = m_shallow.contains(oid) ? 0 : git_commit_parentcount(commit.get());
  outside.parents.reserve(count);
  for (unsigned int i = 0; i < count; ++i)
    outside.parents.emplace_back(*git_commit_parent_id(commit.get(), i));
  const NodeIndex index = NodeIndex(m_nodes.size());
  Node& node = m_nodes.emplace_back();
  node.inGraph = false;
  node.position = std::uint32_t(m_outsideGraph.size());
  node.generation = kInfinity;
  node.time = git_commit_time(commit.get());
  m_outsideGraph.push_back(std::move(outside));
  m_nodeOutsideGraph.insert(oid, index);
  return index;
}

OID GenerationTopoWalk::oidOf(NodeIndex index) const {
  const Node& node = m_nodes[index];
  if (!node.inGraph) return m_outsideGraph[node.position].oid;
  git_oid oid;
  git_oid_fromraw(&oid, reinterpret_cast<const unsigned char*>(m_graph->oid(node.position).data()));
  return OID(oid);
}

void GenerationTopoWalk::queueForCounting(NodeIndex index) {
  Node& node = m_nodes[index];
  if (node.queuedForCounting) return;
  node.queuedForCounting = true;
  // Within a count, a commit it reaches is counted in the same pass, in any
  // order: the counts only add up. The rest wait in generation order.
  if (node.generation >= m_countingTo)
    m_countingNow.push_back(index);
  else
    m_counting.push(CountingEntry{node.generation, node.time, index});
}

void GenerationTopoWalk::countParents(NodeIndex index) {
  const std::uint32_t first = std::uint32_t(m_parents.size());
  if (m_nodes[index].inGraph) {
    m_graph->forEachParent(m_nodes[index].position,
                           [&](std::uint32_t position) { m_parents.push_back(nodeInGraph(position)); });
  } else {
    const std::vector<OID> parents = m_outsideGraph[m_nodes[index].position].parents;
    for (const OID& parent : parents) {
      try {
        m_parents.push_back(nodeFor(parent));
      } catch (const LibGitError& error) {
        if (!m_unreadParent) m_unreadParent = error;
      }
    }
  }
  m_nodes[index].firstParent = first;
  m_nodes[index].parentCount = std::uint16_t(m_parents.size() - first);
  const Node& node = m_nodes[index];
  for (std::uint32_t k = 0; k < node.parentCount; ++k) {
    const NodeIndex parent = m_parents[node.firstParent + k];
    std::int32_t& indegree = m_nodes[parent].indegree;
    indegree = indegree == 0 ? 2 : indegree + 1;
    queueForCounting(parent);
  }
}

void GenerationTopoWalk::prefetchParents(NodeIndex index) const {
  const Node& node = m_nodes[index];
  if (!node.inGraph) return;
  m_graph->forEachParent(node.position, [&](std::uint32_t position) {
    // The generation and time words; a row may straddle two cache lines.
    const char* row = m_graph->commitData(position).data();
    __builtin_prefetch(row + CommitGraphFile::kHashSize + 8);
    __builtin_prefetch(row + CommitGraphFile::kCommitDataSize - 1);
    __builtin_prefetch(&m_nodeOfPosition[position]);
  });
}

void GenerationTopoWalk::countDownTo(std::uint64_t generation) {
  if (generation >= m_countedDownTo) return;
  m_countingTo = generation;
  while (!m_counting.empty() && m_counting.top().generation >= generation) {
    m_countingNow.push_back(m_counting.top().node);
    m_counting.pop();
  }
  // In the order they were reached, so that the commits a few places ahead
  // are known and their parents can be on their way meanwhile.
  while (m_countingFrom < m_countingNow.size()) {
    if (m_countingFrom + kPrefetchDistance < m_countingNow.size())
      prefetchParents(m_countingNow[m_countingFrom + kPrefetchDistance]);
    countParents(m_countingNow[m_countingFrom++]);
    // The counted front goes now and then, so that the list holds the
    // count's frontier rather than all it has counted.
    if (m_countingFrom >= 4096 && m_countingFrom * 2 >= m_countingNow.size()) {
      m_countingNow.erase(m_countingNow.begin(), m_countingNow.begin() + std::ptrdiff_t(m_countingFrom));
      m_countingFrom = 0;
    }
  }
  m_countingNow.clear();
  m_countingFrom = 0;
  m_countingTo = kNotCounting;
  m_countedDownTo = generation;
}

void GenerationTopoWalk::start() {
  m_started = true;
  // libgit2 keeps one entry a commit, from its last push, in push order.
  std::vector<NodeIndex> starts;
  std::vector<OID> ids;
  for (qsizetype i = m_starts.size() - 1; i >= 0; --i) {
    const NodeIndex index = nodeFor(m_starts[i]);
    if (m_nodes[index].indegree != 0) continue;
    m_nodes[index].indegree = 1;
    starts.push_back(index);
    ids.push_back(m_starts[i]);
  }
  std::reverse(starts.begin(), starts.end());
  std::reverse(ids.begin(), ids.end());
  m_starts.clear();
  for (NodeIndex index : starts) queueForCounting(index);
  const std::vector<bool> unreached = unreachedStarts(starts, ids);
  // The others are counted as the walk comes down to them, like any other
  // commit.
  for (std::size_t k = 0; k < starts.size(); ++k)
    unreached[k] ? heapInsert(starts[k]) : m_heldBack.push_back(starts[k]);
  // Without time libgit2 reverses its queue of starts, so that they come
  // out in the order they went in.
  if (!m_byTime) std::reverse(m_ready.begin(), m_ready.end());
}

std::vector<bool> GenerationTopoWalk::unreachedStarts(const std::vector<NodeIndex>& starts,
                                                      const std::vector<OID>& ids) {
  // A shallow clone's cut edges are no part of the graph's identity.
  const bool rememberable = m_remembered && m_graph && m_shallow.isEmpty() && starts.size() > 1;
  if (rememberable) {
    if (std::optional<std::vector<bool>> found =
            m_remembered->find(m_graph->checksum(), ids, m_rememberedFile)) {
      return std::move(*found);
    }
  }
  std::vector<bool> unreached;
  bool complete = true;
  if (m_graph) {
    unreached = markUnreachedStarts(starts, complete);
  } else {
    std::uint64_t lowest = kInfinity;
    for (NodeIndex index : starts) lowest = std::min(lowest, m_nodes[index].generation);
    countDownTo(lowest);
    unreached.reserve(starts.size());
    for (NodeIndex index : starts) unreached.push_back(m_nodes[index].indegree == 1);
    complete = !m_unreadParent;
  }
  // A parent that could not be read may be read next time, and reach a
  // start then.
  if (rememberable && complete)
    m_remembered->remember({m_graph->checksum().toByteArray(), ids, unreached}, m_rememberedFile);
  return unreached;
}

std::vector<bool> GenerationTopoWalk::markUnreachedStarts(const std::vector<NodeIndex>& starts,
                                                          bool& complete) {
  std::uint64_t lowest = kInfinity;
  for (NodeIndex index : starts) lowest = std::min(lowest, m_nodes[index].generation);
  // A commit is marked when a commit above it names it as a parent, so a
  // start is marked only when another start reaches it. Below the oldest
  // start's generation nothing can lead to a start.
  std::vector<std::uint64_t> markedInGraph((std::size_t(m_graph->commitCount()) + 63) / 64);
  std::vector<bool> markedOutside;
  const auto isMarkedInGraph = [&](std::uint32_t position) {
    return (markedInGraph[position / 64] >> (position % 64)) & 1;
  };
  std::vector<std::uint32_t> inGraph;
  std::vector<NodeIndex> outside;
  const auto markInGraph = [&](std::uint32_t position) {
    if (isMarkedInGraph(position) || m_graph->walkGeneration(position) < lowest) return;
    markedInGraph[position / 64] |= std::uint64_t(1) << (position % 64);
    inGraph.push_back(position);
  };
  for (NodeIndex index : starts)
    (m_nodes[index].inGraph ? inGraph.push_back(m_nodes[index].position) : outside.push_back(index));
  // Commits newer than the graph first: none of the graph's has a parent
  // outside it.
  while (!outside.empty()) {
    const NodeIndex index = outside.back();
    outside.pop_back();
    // nodeFor() may grow the list the parents are kept in.
    const std::vector<OID> parents = m_outsideGraph[m_nodes[index].position].parents;
    for (const OID& parent : parents) {
      NodeIndex node;
      try {
        node = nodeFor(parent);
      } catch (const LibGitError&) {
        complete = false;
        continue;
      }
      if (m_nodes[node].inGraph) {
        markInGraph(m_nodes[node].position);
        continue;
      }
      const std::uint32_t at = m_nodes[node].position;
      if (markedOutside.size() <= at) markedOutside.resize(std::size_t(at) + 1);
      if (markedOutside[at]) continue;
      markedOutside[at] = true;
      outside.push_back(node);
    }
  }
  while (!inGraph.empty()) {
    const std::uint32_t position = inGraph.back();
    inGraph.pop_back();
    m_graph->forEachParent(position, markInGraph);
  }
  std::vector<bool> unreached;
  unreached.reserve(starts.size());
  for (NodeIndex index : starts) {
    const Node& node = m_nodes[index];
    unreached.push_back(node.inGraph
                            ? !isMarkedInGraph(node.position)
                            : !(node.position < markedOutside.size() && markedOutside[node.position]));
  }
  return unreached;
}

void GenerationTopoWalk::readyHeldBackStarts() {
  if (m_heldBack.empty()) return;
  // Counted down to them, the ones no commit left to give reaches have no
  // child counted; a start readied here readies those it holds back in
  // turn, as it is given.
  std::uint64_t lowest = kInfinity;
  for (NodeIndex index : m_heldBack) lowest = std::min(lowest, m_nodes[index].generation);
  countDownTo(lowest);
  for (NodeIndex index : std::exchange(m_heldBack, {}))
    if (!m_nodes[index].given && m_nodes[index].indegree == 1) heapInsert(index);
}

std::optional<OID> GenerationTopoWalk::next() {
  if (!m_started) start();
  if (m_ready.empty()) readyHeldBackStarts();
  if (m_ready.empty()) {
    if (m_unreadParent) throw *std::exchange(m_unreadParent, std::nullopt);
    return std::nullopt;
  }
  const NodeIndex index = heapPop();
  m_nodes[index].given = true;
  // A start is ready before any count: it is counted only now.
  countDownTo(m_nodes[index].generation);
  const Node node = m_nodes[index];
  for (std::uint32_t k = 0; k < node.parentCount; ++k) {
    const NodeIndex parent = m_parents[node.firstParent + k];
    // All its children are counted once every commit that could be one is.
    countDownTo(m_nodes[parent].generation);
    if (--m_nodes[parent].indegree == 1) heapInsert(parent);
  }
  return oidOf(index);
}

int GenerationTopoWalk::compareTimes(const Node& a, const Node& b) {
  if (a.time < b.time) return 1;
  if (a.time > b.time) return -1;
  return 0;
}

// The two heap operations are libgit2's own steps, so that commits of equal
// time come out in the order libgit2's full walk gives them.
void GenerationTopoWalk::heapInsert(NodeIndex index) {
  m_ready.push_back(index);
  if (!m_byTime) return;
  std::size_t at = m_ready.size() - 1;
  while (at > 0) {
    const std::size_t parentAt = (at - 1) >> 1;
    if (compareTimes(m_nodes[m_ready[parentAt]], m_nodes[index]) <= 0) break;
    m_ready[at] = m_ready[parentAt];
    at = parentAt;
  }
  m_ready[at] = index;
}

GenerationTopoWalk::NodeIndex GenerationTopoWalk::heapPop() {
  if (!m_byTime) {
    const NodeIndex last = m_ready.back();
    m_ready.pop_back();
    return last;
  }
  const NodeIndex top = m_ready.front();
  const NodeIndex moving = m_ready.back();
  m_ready.pop_back();
  if (m_ready.empty()) return top;
  std::size_t at = 0;
  for (;;) {
    std::size_t kidAt = (at << 1) + 1;
    if (kidAt >= m_ready.size()) break;
    if (kidAt + 1 < m_ready.size() && compareTimes(m_nodes[m_ready[kidAt]], m_nodes[m_ready[kidAt + 1]]) > 0)
      ++kidAt;
    if (compareTimes(m_nodes[moving], m_nodes[m_ready[kidAt]]) <= 0) break;
    m_ready[at] = m_ready[kidAt];
    at = kidAt;
  }
  m_ready[at] = moving;
  return top;
}

}  // namespace vantry
