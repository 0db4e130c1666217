/*
 * Caches trees by id and follows paths through them, dropping the least recently used first.
 * tree() tries cached(), loads from the repository on a miss and hands the result to store().
 * m_slots runs from newest to oldest use and m_byOID points into it; both change together with
 * m_totalCost under m_cacheMutex.
 */
#include "GitCore/git/TreeCache.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

TreeCache::TreeCache(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}

// A limit of 0 means none; a lower one takes effect at once.
void TreeCache::setCountLimit(size_t limit) {
  std::lock_guard guard(m_cacheMutex);
  m_countLimit = limit;
  evictLocked();
}

void TreeCache::setTotalCostLimit(std::uint64_t limit) {
  std::lock_guard guard(m_cacheMutex);
  m_totalCostLimit = limit;
  evictLocked();
}

std::optional<Tree> TreeCache::tree(const OID& oid) {
  // A synchronous section on the cache's serial line, run on the calling
  // thread; the repository lock is taken inside it.
  std::lock_guard serial(m_serial);
  // Threads asking for the same missing id load it once, as the second finds it here.
  if (std::optional<Tree> hit = cached(oid)) return hit;
  std::optional<Tree> tree;
  try {
    tree = m_repository->withLock([&] { return m_repository->unlockedTree(oid); });
  } catch (const LibGitError&) {
    // Failures are not stored, so the next call tries again.
    return std::nullopt;
  }
  if (tree) store(oid, *tree);
  return tree;
}

void TreeCache::removeAll() {
  std::lock_guard guard(m_cacheMutex);
  m_slots.clear();
  m_byOID.clear();
  m_totalCost = 0;
}

std::optional<TreeEntry> TreeCache::lookUpEntry(std::span<const QString> pathComponents, const Tree& tree) {
  if (pathComponents.empty()) return std::nullopt;
  std::optional<TreeEntry> entry = tree.entry(pathComponents.front());
  if (!entry) return std::nullopt;
  if (pathComponents.size() == 1) return entry;
  // With "a/b", a file named "a" ends the walk here.
  if (!entry->isTree()) return std::nullopt;
  const std::optional<Tree> subtree = this->tree(entry->oid());
  if (!subtree) return std::nullopt;
  return lookUpEntry(pathComponents.subspan(1), *subtree);
}

std::optional<TreeEntry> TreeCache::lookUpEntry(const QString& path, const Tree& tree) {
  // Empty parts are dropped: "/src//git/" equals "src/git", and "/" finds nothing.
  const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return lookUpEntry(std::span<const QString>(components.constData(), std::size_t(components.size())), tree);
}

std::optional<Tree> TreeCache::cached(const OID& oid) {
  std::lock_guard guard(m_cacheMutex);
  const auto found = m_byOID.find(oid);
  if (found == m_byOID.end()) return std::nullopt;
  // Splicing moves the slot to the front without invalidating the iterator in m_byOID.
  m_slots.splice(m_slots.begin(), m_slots, found->second);
  return found->second->tree;
}

void TreeCache::store(const OID& oid, const Tree& tree) {
  std::lock_guard guard(m_cacheMutex);
  if (m_byOID.contains(oid)) return;
  // The cost is the number of direct entries, not bytes.
  const std::uint64_t cost = tree.entryCount();
  m_slots.push_front(Slot{oid, tree, cost});
  m_byOID.emplace(oid, m_slots.begin());
  m_totalCost += cost;
  evictLocked();
}

void TreeCache::evictLocked() {
  // With a cost limit of 100, adding 150 to a stored 60 evicts both; tree() still returns its own
  // copy.
  while (!m_slots.empty() && ((m_countLimit > 0 && m_slots.size() > m_countLimit) ||
                              (m_totalCostLimit > 0 && m_totalCost > m_totalCostLimit))) {
    m_totalCost -= m_slots.back().cost;
    m_byOID.erase(m_slots.back().oid);
    m_slots.pop_back();
  }
}

}  // namespace vantry
