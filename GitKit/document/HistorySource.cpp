/*
 * Creates the history walker lazily from the open repository and moves the selection between
 * references and searches, remembering which item a run of searches covers.
 */
#include "GitKit/document/HistorySource.h"

#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/RepositoryController.h"

namespace vantry {

std::shared_ptr<RevWalk> HistorySource::revWalk(const RepositoryController& controller) {
  if (!m_revWalk) {
    if (const std::shared_ptr<Repository> repository = controller.repository())
      m_revWalk = std::make_shared<RevWalk>(repository);
  }
  return m_revWalk;
}

bool HistorySource::setSelectedSourceItem(std::optional<SelectedSourceItem> item) {
  const std::optional<SelectedSourceItem> old = m_selectedSourceItem.value();
  m_selectedSourceItem.send(std::move(item));
  // Read back from the property, since `item` was moved from above.
  const std::optional<SelectedSourceItem> current = m_selectedSourceItem.value();
  const bool wasSearch = old && old->isSearch();
  // From a reference A, search S1 and then S2 keep A throughout, since S2 finds a search before
  // it; picking B next clears it.
  if (current && current->isSearch()) {
    // A search, file tokens and all, only stands in for the user's
    // reference, which comes back when the search ends.
    if (!wasSearch) m_itemBeforeSearch = old;
    m_searchSourceItem.send(current);
  } else {
    m_itemBeforeSearch.reset();
  }
  if (!old) return false;
  const auto* search = std::get_if<SelectedSourceItem::Search>(&old->value());
  return search && search->filter && !search->filter->paths().isEmpty();
}

}  // namespace vantry
