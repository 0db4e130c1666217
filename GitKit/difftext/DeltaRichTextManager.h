#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/HasRepositoryController.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

// The built texts of one repository document's deltas, so that a delta shown
// again is not built again. A delta is known by its `DeltaKey` (paths,
// sizes, modes, object ids, truncation), so a changed delta gets a new key
// and a stale text is never returned; nothing removes entries.
//
// Safe from any thread: look-ups and stores take the cache's lock, and
// builds run in the calling thread outside it, so two callers that miss the
// same key both build and the later store wins.
class DeltaRichTextManager : public HasRepositoryController {
 public:
  using Build = std::function<std::optional<DeltaRichText>(const IsCancelled&)>;

  // The texts by key, each stored with its cost (its length in UTF-16
  // units). Unbounded: entries stay as long as the document.
  class Cache {
   public:
    std::optional<DeltaRichText> value(const DeltaKey& key) const;
    void setValue(const DeltaKey& key, DeltaRichText text, qsizetype cost);
    // The sum of the stored costs.
    qsizetype totalCost() const;

   private:
    struct Entry {
      DeltaRichText text;
      qsizetype cost;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<DeltaKey, Entry> m_entries;
  };

  explicit DeltaRichTextManager(std::weak_ptr<RepositoryController> repositoryController);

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
