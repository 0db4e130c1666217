/*
 * Answers whether a search still runs by locking the weakly held client for one call and asking
 * it. The document's answer goes to one of the other two kinds, chosen by what its history shows.
 */
#include "GitKit/search/SearchProgress.h"

#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchResultsPublisher.h"

namespace vantry {

bool MessageSearchProgress::isSearching() const {
  const std::shared_ptr<SearchClient> client = m_client.lock();
  const std::shared_ptr<SearchResultsPublisher> searcher = client ? client->searcher() : nullptr;
  return searcher && searcher->isSearching();
}

bool CommitFilterSearchProgress::isSearching() const {
  const std::shared_ptr<SearchClient> client = m_client.lock();
  return client && client->isFilteringCommits();
}

bool DocumentSearchProgress::isSearching() const {
  const std::shared_ptr<SearchClient> document = m_document.lock();
  if (!document) return false;
  const std::optional<SelectedSourceItem> item = document->selectedSourceItem();
  // No selection, or an item of another kind, leaves this null and counts as not searching.
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  if (!search) return false;
  return search->filter ? m_filterSearchProgress.isSearching() : m_messageSearchProgress.isSearching();
}

}  // namespace vantry
