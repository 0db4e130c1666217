#pragma once

#include "GitKit/search/IndexDatabase.h"
#include "GitKit/search/SearchCategory.h"
#include "GitKit/search/SearchFailure.h"
#include "GitKit/search/SearchQuery.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// One running search of one index, read in batches from the background
// queue of its fetcher. cancel() may come from any thread; it also stops a
// batch inside its statement.
class IndexSearch {
 public:
  IndexSearch(std::shared_ptr<IndexDatabase> database, SearchCategory category,
              std::optional<IndexQuery> query);

  struct Batch {
    std::vector<IndexDatabase::Hit> hits;
    bool moreMayFollow = false;
    // Set when the query cannot be read or the index failed to run it.
    std::optional<SearchFailure> failure;
  };
  // The next `maximum` hits, best first. A query that cannot be read or
  // run, or a cancelled search, finds nothing more.
  Batch findMatches(int maximum);
  void cancel() { m_cancelled = true; }
  bool isCancelled() const { return m_cancelled; }

 private:
  const std::shared_ptr<IndexDatabase> m_database;
  const SearchCategory m_category;
  const std::optional<IndexQuery> m_query;
  int m_offset = 0;
  std::atomic<bool> m_cancelled{false};
};

}  // namespace vantry
