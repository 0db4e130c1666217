#pragma once

#include "GitKit/search/SearchCategory.h"
#include "GitKit/search/SearchFailure.h"
#include "GitKit/search/SearchResult.h"
#include "platform/OperationQueue.h"
#include "platform/Published.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class IndexSearch;
class SearchIndex;

// Runs the searches of one search field against one index: the query is
// taken on the main thread, the index is read in batches of 30 on a
// background queue, and every batch that publishes replaces `results` with
// the hits gathered so far, best first. A new query cancels the old one's
// batches, and publications of an older query are dropped. A search ends on
// the main thread with its last publication, so that whoever redraws on new
// results also finds it over; `searching` tells every end, a cancel's too.
//
// Made, used and destroyed on the main thread.
class Fetcher : public std::enable_shared_from_this<Fetcher> {
 public:
  static constexpr int kBatchSize = 30;

  // Null without an index.
  static std::shared_ptr<Fetcher> make(std::shared_ptr<SearchIndex> index, SearchCategory category);
  virtual ~Fetcher();
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  // The result texts of the current query (commit ids or paths).
  const platform::Published<QStringList>& results() const { return m_results; }
  SearchCategory category() const { return m_category; }
  // The translated form of the current query.
  QString lastQuery() const { return m_lastQuery; }
  // From fetch() until the last results of its query have been published
  // (or cancel()); the batches may still be returning then.
  bool isSearching() const { return m_searching.value(); }
  // Each change of isSearching(), on the main thread.
  const platform::Published<bool>& searching() const { return m_searching; }
  // Why the current query found nothing though it may have matched: its
  // text cannot be read, or the index failed. Sent before the last results.
  const platform::Published<std::optional<SearchFailure>>& failure() const { return m_failure; }

  // Searches for the user's text; the same text again does nothing unless
  // forced.
  void fetch(const QString& query, bool force);
  // Stops the current search; the published results and the query stay.
  void cancel();

 protected:
  Fetcher(std::shared_ptr<SearchIndex> index, SearchCategory category);

 private:
  // What the background batches share with the fetcher; they never hold
  // the fetcher itself, so it is always destroyed on the main thread.
  struct Shared {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::vector<SearchResult> searchResults;
    // The texts in searchResults: the indexer adds documents while a query
    // is read in batches, which can bring a hit up twice.
    QSet<QString> seen;
    std::shared_ptr<IndexSearch> search;
  };

  void queueBatches(std::uint64_t generation, qsizetype queryLength);
  void publish(std::uint64_t generation, QStringList texts, bool last, std::optional<SearchFailure> failure);
  // Stops the batches and drops what is on its way, telling no one.
  void stopBatches();
  void setSearching(bool searching);

  const std::shared_ptr<SearchIndex> m_index;
  const SearchCategory m_category;
  const std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  platform::Published<QStringList> m_results;
  QString m_lastQuery;
  platform::Published<bool> m_searching{false};
  platform::Published<std::optional<SearchFailure>> m_failure{std::nullopt};
  platform::OperationQueue m_queue;
};

}  // namespace vantry
