#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/HasRepositoryController.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

// The bounds of a repository document's cache of delta texts.
struct DeltaRichTextCacheBounds {
  // Two million UTF-16 units: some 50,000 lines of diff text with their
  // attribute runs, a large working-copy diff whole.
  qsizetype totalCost = qsizetype(2) << 20;
  // Even a one-line text takes its attribute block and indexes, tens
  // of KB: 256 texts are the diffs of the last hundred commits seen or
  // so, or a commit of as many files.
  std::size_t count = 256;
};

// The built texts of one repository document's deltas, so that a delta shown
// again is not built again. A delta is known by its `DeltaKey` (paths,
// sizes, modes, object ids, truncation), so a changed delta gets a new key
// and a stale text is never returned. The texts kept are bounded (see
// Cache), so that browsing commit after commit settles.
//
// Safe from any thread: look-ups and stores take the cache's lock, and
// builds run in the calling thread outside it, so two callers that miss the
// same key both build and the later store wins.
class DeltaRichTextManager : public HasRepositoryController {
 public:
  using Build = std::function<std::optional<DeltaRichText>(const IsCancelled&)>;

  // The texts by key, each stored with its cost (its length in UTF-16
  // units), held within two bounds: a store drops the texts used least
  // recently (stored or looked up) until the new one fits.
  class Cache {
   public:
    using Bounds = DeltaRichTextCacheBounds;

    explicit Cache(Bounds bounds = {}) : m_bounds(bounds) {}

    std::optional<DeltaRichText> value(const DeltaKey& key) const;
    // A text that costs more than the whole bound is not kept.
    void setValue(const DeltaKey& key, DeltaRichText text, qsizetype cost);
    // The sum of the stored costs, never more than the bound.
    qsizetype totalCost() const;
    // Never more than the bound.
    std::size_t count() const;
    const Bounds& bounds() const { return m_bounds; }

   private:
    struct Entry {
      DeltaKey key;
      DeltaRichText text;
      qsizetype cost;
    };
    using Order = std::list<Entry>;

    // Under m_mutex.
    void remove(Order::iterator entry) const;

    const Bounds m_bounds;
    mutable std::mutex m_mutex;  // leaf: guards the three fields below
    mutable Order m_order;       // the most recently used first
    mutable std::unordered_map<DeltaKey, Order::iterator> m_entries;
    mutable qsizetype m_totalCost = 0;
  };

  explicit DeltaRichTextManager(std::weak_ptr<RepositoryController> repositoryController,
                                Cache::Bounds bounds = {});

  std::shared_ptr<RepositoryController> repositoryController() const override;
  Cache& cache() { return m_cache; }

  // The cached text of `key`, else what `build` makes of it (stored when
  // `store` is set); none when the build gives none.
  std::optional<DeltaRichText> richText(const DeltaKey& key, const IsCancelled& isCancelled, bool store,
                                        const Build& build);
  // The same for anything with a delta key, always storing.
  template <class HasDeltaKey>
  std::optional<DeltaRichText> richText(const HasDeltaKey& value, const IsCancelled& isCancelled,
                                        const Build& build) {
    return richText(value.deltaKey(), isCancelled, true, build);
  }
  // The cached text of `delta`, else one built for it; a truncated delta's
  // text is never stored (the full delta follows), an untruncated one is.
  std::optional<DeltaRichText> richText(const Delta& delta, const IsCancelled& isCancelled);
  // The same without storing it, for a text built ahead of its use, which
  // `store` then keeps as richText(delta) would.
  std::optional<DeltaRichText> unstoredRichText(const Delta& delta, const IsCancelled& isCancelled);
  void store(const Delta& delta, const DeltaRichText& text);
  // The cached texts of all `deltas` in their order, or none when any one
  // is missing; never builds.
  std::optional<std::vector<DeltaRichText>> cachedRichTexts(const std::vector<Delta>& deltas) const;

 private:
  std::weak_ptr<RepositoryController> m_repositoryController;
  Cache m_cache;
};

}  // namespace vantry
