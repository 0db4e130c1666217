/*
 * Finds the commits of one history that another does not reach, by a single walk over both from
 * the newest commit down. The first next() runs the whole walk; it and later calls hand out the
 * stored result one commit at a time. Commits become nodes that are parsed before they are queued,
 * and "hidden" spreads from child to parent, also to nodes already walked. A count of the visible
 * nodes in the queue tells the walk when it may begin to stop.
 */
#include "GitCore/git/ShallowExclusiveWalk.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"

#include <git2.h>

#include <algorithm>
#include <limits>

namespace vantry {

namespace {

// Hidden commits read on after the last one that could still hide a
// commit found, for commits whose clocks ran behind their parents'.
constexpr int kSlop = 5;

}  // namespace

// Each name is resolved on its own, so a failure of one leaves the other start in place. m_shallow
// is read through m_repository because the parameter has been moved from by then; m_repository
// must stay declared before m_shallow.
ShallowExclusiveWalk::ShallowExclusiveWalk(std::shared_ptr<const Repository> repository,
                                           const QString& pushing, const QString& hiding)
    : m_repository(std::move(repository)), m_shallow(m_repository->shallowCommits()) {
  m_pushing = tryLibGit([&] { return startCommit(pushing); });
  m_hiding = tryLibGit([&] { return startCommit(hiding); });
}

ShallowExclusiveWalk::ShallowExclusiveWalk(std::shared_ptr<const Repository> repository, const OID& pushing,
                                           const OID& hiding)
    : m_repository(std::move(repository)),
      m_shallow(m_repository->shallowCommits()),
      m_pushing(pushing),
      m_hiding(hiding) {}

std::optional<OID> ShallowExclusiveWalk::startCommit(const QString& referenceName) const {
  git_oid id;
  LibGitError::check(
      git_reference_name_to_id(&id, m_repository->handle(), referenceName.toUtf8().constData()));
  LibGitHandle<git_object> object;
  // The reference may point at an annotated tag, so the object is looked up as any type and then
  // peeled to its commit.
  LibGitError::check(git_object_lookup(out(object), m_repository->handle(), &id, GIT_OBJECT_ANY));
  LibGitHandle<git_object> commit;
  LibGitError::check(git_object_peel(out(commit), object.get(), GIT_OBJECT_COMMIT));
  return OID(*git_object_id(commit.get()));
}

// Keeps one node per commit id. The queue, the map and the result hold pointers to nodes, and
// walk() holds references while it adds more; a deque's emplace_back leaves them valid, where a
// growing vector would not.
ShallowExclusiveWalk::Node& ShallowExclusiveWalk::node(const OID& oid) {
  if (Node* known = m_nodeOf.value(oid)) return *known;
  Node& made = m_nodes.emplace_back(oid);
  m_nodeOf.insert(oid, &made);
  return made;
}

// Must run before enqueue(): the heap orders nodes by time, which may not change while a node is
// queued.
void ShallowExclusiveWalk::parse(Node& node) {
  if (node.parsed) return;
  LibGitHandle<git_commit> commit;
  LibGitError::check(git_commit_lookup(out(commit), m_repository->handle(), node.oid.get()));
  node.time = git_commit_time(commit.get());
  // The parents of a shallow root were never fetched.
  const unsigned int count = m_shallow.contains(node.oid) ? 0 : git_commit_parentcount(commit.get());
  node.parents.reserve(count);
  for (unsigned int i = 0; i < count; ++i) node.parents.emplace_back(*git_commit_parent_id(commit.get(), i));
  node.parsed = true;
}

void ShallowExclusiveWalk::hide(Node& node) {
  if (node.hidden) return;
  node.hidden = true;
  // Keeps m_visibleQueued equal to the number of queued nodes that are not hidden. The heap needs
  // no repair, as its order does not depend on `hidden`.
  if (node.queued) --m_visibleQueued;
}

// Uses a list of its own instead of recursion, so a long history cannot exhaust the call stack.
void ShallowExclusiveWalk::hideAncestors(const Node& start) {
  std::vector<const Node*> pending{&start};
  while (!pending.empty()) {
    const Node* current = pending.back();
    pending.pop_back();
    for (const OID& parentId : current->parents) {
      Node* parent = m_nodeOf.value(parentId);
      // A parent without a node has not been met yet; it is hidden when its hidden child is
      // walked.
      if (!parent || parent->hidden) continue;
      hide(*parent);
      pending.push_back(parent);
    }
  }
}

// The standard heap functions put the greatest element in front, so "less" here means "later": of
// times 90 and 100, the node with 90 compares less and 100 is dequeued first.
bool ShallowExclusiveWalk::comesLater(const Node* a, const Node* b) {
  if (a->time != b->time) return a->time < b->time;
  return a->queuedAs > b->queuedAs;
}

void ShallowExclusiveWalk::enqueue(Node& node) {
  // A commit reached through several children is queued once, and not again after it was walked.
  if (node.queued || node.walked) return;
  node.queued = true;
  node.queuedAs = m_queuedCount++;
  if (!node.hidden) ++m_visibleQueued;
  m_queue.push_back(&node);
  std::push_heap(m_queue.begin(), m_queue.end(), comesLater);
}

ShallowExclusiveWalk::Node& ShallowExclusiveWalk::dequeue() {
  std::pop_heap(m_queue.begin(), m_queue.end(), comesLater);
  Node& node = *m_queue.back();
  m_queue.pop_back();
  node.queued = false;
  if (!node.hidden) --m_visibleQueued;
  return node;
}

// With C (time 30) on B (20) on A (10), pushing C and hiding B: C is found first, then B is walked
// and hides A, then A empties the queue. The result is C alone.
void ShallowExclusiveWalk::walk() {
  // Set before any read, so a walk that throws is not started again by the next call.
  m_walked = true;
  if (!m_pushing) return;
  // The hidden start first, so that a branch equal to the hidden one is
  // hidden from the start.
  if (m_hiding) {
    Node& hidden = node(*m_hiding);
    parse(hidden);
    hide(hidden);
    enqueue(hidden);
  }
  Node& pushed = node(*m_pushing);
  parse(pushed);
  enqueue(pushed);

  std::vector<Node*> found;
  // The time of the oldest commit found so far: a hidden commit at least
  // as new may still lead to it.
  std::int64_t foundTime = std::numeric_limits<std::int64_t>::max();
  int slop = kSlop;
  while (!m_queue.empty()) {
    Node& current = dequeue();
    current.walked = true;
    for (const OID& parentId : current.parents) {
      Node& parent = node(parentId);
      parse(parent);
      if (current.hidden) {
        hide(parent);
        hideAncestors(parent);
      }
      enqueue(parent);
    }
    if (!current.hidden) {
      foundTime = current.time;
      found.push_back(&current);
      continue;
    }
    // The test below looks at the queue's front, which an empty queue does not have.
    if (m_queue.empty()) break;
    // The allowance is refilled while a visible commit is queued or the next one is at least as
    // new as foundTime. Otherwise the fifth hidden commit in a row ends the walk.
    if (m_visibleQueued > 0 || m_queue.front()->time >= foundTime)
      slop = kSlop;
    else if (--slop == 0)
      break;
  }
  // Some were hidden after they were found.
  std::erase_if(found, [](const Node* node) { return node->hidden; });
  m_found = std::move(found);
}

std::optional<OID> ShallowExclusiveWalk::next() {
  if (!m_walked) walk();
  if (m_nextFound >= m_found.size()) return std::nullopt;
  return m_found[m_nextFound++]->oid;
}

}  // namespace vantry
