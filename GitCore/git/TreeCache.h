#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

namespace vantry {

class Repository;

// Trees of one repository kept by object id, so that walking many commits'
// trees for the same paths asks libgit2 only once per tree. Entries cost
// their tree's entry count; past a count or total-cost limit (none unless
// set) the least recently used entries go.
//
// Look-ups are serialised per cache and run on the calling thread; the
// repository lock is taken inside, so the order is always the cache first,
// then the repository lock. removeAll() and the limits may be used from any
// thread at any time.
class TreeCache {
 public:
  explicit TreeCache(std::shared_ptr<Repository> repository);
  TreeCache(const TreeCache&) = delete;
  TreeCache& operator=(const TreeCache&) = delete;

  const std::shared_ptr<Repository>& repository() const { return m_repository; }

  // 0 means no limit.
  void setCountLimit(size_t limit);
  void setTotalCostLimit(std::uint64_t limit);

  // The tree with that id; none when it cannot be looked up (nothing is
  // cached then). Never fails. Call it outside any lock section of the
  // repository, as lookUpEntry.
  std::optional<Tree> tree(const OID& oid);
  void removeAll();

  // The entry at the path made of `pathComponents` (one per folder level and
  // the final name) below `tree`, descending through cached subtrees; none
  // when a component is missing or names a file that is not the last one.
  // Call it outside any lock section of the repository: it takes the cache
  // before the repository lock.
  std::optional<TreeEntry> lookUpEntry(std::span<const QString> pathComponents, const Tree& tree);
  // The same for a repository-relative path, its components separated by
  // "/".
  std::optional<TreeEntry> lookUpEntry(const QString& path, const Tree& tree);

 private:
  struct Slot {
    OID oid;
    Tree tree;
    std::uint64_t cost;
  };
  using Slots = std::list<Slot>;

  std::optional<Tree> cached(const OID& oid);
  void store(const OID& oid, const Tree& tree);
  void evictLocked();

  std::shared_ptr<Repository> m_repository;
  std::mutex m_serial;  // serialises look-ups; taken before the repository lock

  std::mutex m_cacheMutex;  // guards the fields below
  Slots m_slots;            // most recently used first
  std::unordered_map<OID, Slots::iterator> m_byOID;
  std::uint64_t m_totalCost = 0;
  size_t m_countLimit = 0;
  std::uint64_t m_totalCostLimit = 0;
};

}  // namespace vantry
