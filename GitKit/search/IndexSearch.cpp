#include "GitKit/search/IndexSearch.h"

#include "Utilities/Logging.h"

namespace vantry {

IndexSearch::IndexSearch(std::shared_ptr<IndexDatabase> database, SearchCategory category,
                         std::optional<IndexQuery> query)
    : m_database(std::move(database)), m_category(category), m_query(std::move(query)) {}

IndexSearch::Batch IndexSearch::findMatches(int maximum) {
  if (m_cancelled) return {};
  if (!m_query) {
    // Most likely still being typed: worth a line, but no fault of ours.
    if (!m_reportedUnreadable)
      OSLog::larkspan().notice(
          "commit search could not read its query: a quote is left open, or an operator joins no terms");
    m_reportedUnreadable = true;
    return {};
  }
  bool failed = false;
  Batch batch;
  batch.hits = m_database->search(m_category, *m_query, maximum, m_offset, &m_cancelled, &failed);
  m_offset += int(batch.hits.size());
  batch.moreMayFollow = !failed && !m_cancelled && int(batch.hits.size()) == maximum;
  return batch;
}

}  // namespace vantry
