#include "GitKit/search/Fetcher.h"

#include "GitKit/search/IndexSearch.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchQuery.h"
#include "Utilities/CancellableBlockOperation.h"
#include "platform/DispatchQueue.h"

#include <algorithm>

namespace vantry {

std::shared_ptr<Fetcher> Fetcher::make(std::shared_ptr<SearchIndex> index, SearchCategory category) {
  if (!index) return nullptr;
  return std::shared_ptr<Fetcher>(new Fetcher(std::move(index), category));
}

Fetcher::Fetcher(std::shared_ptr<SearchIndex> index, SearchCategory category)
    : m_index(std::move(index)), m_category(category) {
  m_queue.setMaxConcurrentOperationCount(1);
}

// A fetcher that goes tells nobody: whoever followed it follows its
// successor, or nothing, from then on.
Fetcher::~Fetcher() { stopBatches(); }

void Fetcher::fetch(const QString& query, bool force) {
  const QString translated = translatedQuery(query);
  if (!force && translated == m_lastQuery) return;
  m_lastQuery = translated;
  m_queue.cancelAllOperations();
  m_failure.send(std::nullopt);
  setSearching(true);
  m_results.send({});
  std::uint64_t generation;
  {
    std::lock_guard lock(m_shared->mutex);
    generation = ++m_shared->generation;
    m_shared->searchResults.clear();
    m_shared->seen.clear();
    if (m_shared->search) m_shared->search->cancel();
    m_shared->search = m_index->makeSearch(translated);
  }
  queueBatches(generation, translated.size());
}

void Fetcher::cancel() {
  stopBatches();
  setSearching(false);
}

void Fetcher::setSearching(bool searching) {
  if (m_searching.value() != searching) m_searching.send(searching);
}

void Fetcher::stopBatches() {
  m_queue.cancelAllOperations();
  std::lock_guard lock(m_shared->mutex);
  // Publications still on their way to the main thread are dropped too.
  ++m_shared->generation;
  m_shared->searchResults.clear();
  m_shared->seen.clear();
  if (m_shared->search) m_shared->search->cancel();
  m_shared->search.reset();
}

void Fetcher::queueBatches(std::uint64_t generation, qsizetype queryLength) {
  // One operation reads the batches of a query one after another; a new
  // query cancels it between batches, or inside one through its search.
  addCancellable(m_queue, [shared = m_shared, index = m_index, category = m_category, generation, queryLength,
                           weak = weak_from_this()](const CancelSwitch& cancelSwitch) {
    const qsizetype bound = qsizetype(kBatchSize) * queryLength;
    for (;;) {
      if (cancelSwitch.shouldCancel()) return;
      // The indexer adds documents at the same time; what it has added so far
      // becomes visible.
      index->flush();
      std::shared_ptr<IndexSearch> search;
      {
        std::lock_guard lock(shared->mutex);
        if (shared->generation != generation) return;
        search = shared->search;
      }
      if (!search) return;
      IndexSearch::Batch batch = search->findMatches(kBatchSize);
      if (cancelSwitch.shouldCancel()) return;
      std::vector<SearchResult> found = searchResults(batch.hits, category);
      QStringList texts;
      qsizetype total;
      {
        std::lock_guard lock(shared->mutex);
        if (shared->generation != generation) return;
        std::vector<SearchResult>& gathered = shared->searchResults;
        for (SearchResult& result : found) {
          if (shared->seen.contains(result.result)) continue;
          shared->seen.insert(result.result);
          gathered.push_back(std::move(result));
        }
        std::stable_sort(gathered.begin(), gathered.end(), [](const SearchResult& a, const SearchResult& b) {
          return a.relevance > b.relevance;
        });
        total = qsizetype(gathered.size());
        texts.reserve(total);
        for (const SearchResult& result : gathered) texts.append(result.result);
      }
      const bool last = !batch.moreMayFollow || total >= bound;
      platform::DispatchQueue::main().async(
          [weak, generation, texts = std::move(texts), last, failure = batch.failure]() mutable {
            if (auto fetcher = weak.lock()) fetcher->publish(generation, std::move(texts), last, failure);
          });
      if (last) return;
    }
  });
}

void Fetcher::publish(std::uint64_t generation, QStringList texts, bool last,
                      std::optional<SearchFailure> failure) {
  {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->generation != generation) return;
  }
  // Before the results go out: their subscribers redraw the progress and
  // the reason for no results too.
  if (failure) m_failure.send(failure);
  if (last) setSearching(false);
  // The whole sorted list, not appended to the last one: each hit once.
  m_results.send(std::move(texts));
}

}  // namespace vantry
