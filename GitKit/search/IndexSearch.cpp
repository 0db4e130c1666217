/*
 * Pages through one query's hits, each batch starting at the offset where the last one ended, so
 * calls to findMatches() must not overlap.
 */
#include "GitKit/search/IndexSearch.h"

namespace vantry {

IndexSearch::IndexSearch(std::shared_ptr<IndexDatabase> database, SearchCategory category,
                         std::optional<IndexQuery> query)
    : m_database(std::move(database)), m_category(category), m_query(std::move(query)) {}

IndexSearch::Batch IndexSearch::findMatches(int maximum) {
  if (m_cancelled) return {};
  Batch batch;
  if (!m_query) {
    // Most likely still being typed: the user is told, nothing is logged.
    batch.failure = SearchFailure::unreadableQuery;
    return batch;
  }
  bool failed = false;
  batch.hits = m_database->search(m_category, *m_query, maximum, m_offset, &m_cancelled, &failed);
  m_offset += int(batch.hits.size());
  if (failed) batch.failure = SearchFailure::indexFailed;
  // A full batch only hints at more: if exactly 50 hits exist and `maximum` is 50, the next call
  // returns none and ends the paging.
  batch.moreMayFollow = !failed && !m_cancelled && int(batch.hits.size()) == maximum;
  return batch;
}

}  // namespace vantry
