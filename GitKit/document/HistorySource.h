#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "platform/AttributedString.h"
#include "platform/Published.h"

#include <memory>
#include <optional>

namespace vantry {

class CommitListFacade;
class RepositoryController;
class RevWalk;

// What the history list of a window walks and shows: the source item picked
// in its sidebar, the last search among them, the text of its search field,
// the commit list made for them and the walker its history reads with.
// Main thread.
class HistorySource {
 public:
  // Made from the controller's repository on first use; none while no
  // repository is open.
  std::shared_ptr<RevWalk> revWalk(const RepositoryController& controller);

  const std::shared_ptr<CommitListFacade>& commitList() const { return m_commitList; }
  void setCommitList(std::shared_ptr<CommitListFacade> commitList) { m_commitList = std::move(commitList); }

  std::optional<SelectedSourceItem> selectedSourceItem() const { return m_selectedSourceItem.value(); }
  // Publishes `item`, and keeps it as the search source item when it is a
  // search. Answers whether the item it replaced was a search that filtered
  // paths, whose file selection no longer applies.
  bool setSelectedSourceItem(std::optional<SelectedSourceItem> item);
  platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const {
    return m_selectedSourceItem.publisher();
  }
  std::optional<SelectedSourceItem> searchSourceItem() const { return m_searchSourceItem.value(); }
  // What the history showed when the current search began; none while no
  // search is shown.
  const std::optional<SelectedSourceItem>& itemBeforeSearch() const { return m_itemBeforeSearch; }
  platform::Publisher<std::optional<SelectedSourceItem>> searchSourceItemPublisher() const {
    return m_searchSourceItem.publisher();
  }

  const std::optional<platform::AttributedString>& historyQuery() const { return m_historyQuery; }
  void setHistoryQuery(std::optional<platform::AttributedString> query) { m_historyQuery = std::move(query); }
  // A query of at least one character.
  bool hasHistoryQuery() const { return m_historyQuery && m_historyQuery->length() > 0; }

 private:
  std::shared_ptr<RevWalk> m_revWalk;
  std::shared_ptr<CommitListFacade> m_commitList;
  platform::Published<std::optional<SelectedSourceItem>> m_selectedSourceItem{
      SelectedSourceItem(SelectedSourceItem::None{})};
  platform::Published<std::optional<SelectedSourceItem>> m_searchSourceItem{std::nullopt};
  std::optional<SelectedSourceItem> m_itemBeforeSearch;
  std::optional<platform::AttributedString> m_historyQuery;
};

}  // namespace vantry
