#pragma once

#include "GitCore/git/ReflogEntry.h"
#include "GitCore/history/CommitListProtocol.h"
#include "GitCore/history/FilteredCommitList.h"
#include "GitCore/history/HasSelectedSourceItem.h"
#include "GitCore/history/SearchResultsCommitList.h"
#include "GitCore/history/SourcedCommitList.h"
#include "platform/Throttle.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

class RepositoryStatus;

// The one commit list the history view reads: it owns the sourced, the
// search-results and the filtered list, makes one of them current for the
// selected source item, and reloads them when the selection, HEAD's newest
// reflog entry or the index checksum change (throttled to one reload per
// 0.2 s). Main thread.
class CommitListFacade final : public CommitListProtocol,
                               public HasSelectedSourceItem,
                               public std::enable_shared_from_this<CommitListFacade> {
 public:
  static constexpr std::chrono::milliseconds kReloadInterval{200};

  // `revWalk` is the history's; the filtered list walks with one of its own.
  static std::shared_ptr<CommitListFacade> make(
      const std::shared_ptr<RepositoryController>& repositoryController,
      const std::shared_ptr<RevWalk>& revWalk, const std::weak_ptr<CommitListNotifier>& commitListNotifier,
      const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver,
      std::optional<platform::Publisher<QList<OID>>> searchResultOIDs = std::nullopt);
  // Starts from the owner's selected source item (and flag), so that the
  // first reload is the one of that item rather than of all branches and
  // tags, whose walk would only be replaced a throttle interval later.
  static std::shared_ptr<CommitListFacade> make(
      const std::shared_ptr<RepositoryController>& repositoryController,
      const std::shared_ptr<RevWalk>& revWalk, const std::weak_ptr<CommitListNotifier>& commitListNotifier,
      const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver,
      std::optional<SelectedSourceItem> selectedSourceItem, bool includeTrackedBranchInSource);

  std::optional<SelectedSourceItem> selectedSourceItem() const override {
    return m_selectedSourceItem.value();
  }
  platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const {
    return m_selectedSourceItem.publisher();
  }
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item, bool includeTrackedBranchInSource);
  void setSearchResultOIDs(std::optional<platform::Publisher<QList<OID>>> searchResultOIDs);
  void updateCurrentCommitList();

  std::shared_ptr<CommitListProtocol> currentCommitList() const { return m_currentCommitList.value(); }
  platform::Publisher<std::shared_ptr<CommitListProtocol>> currentCommitListPublisher() const {
    return m_currentCommitList.publisher();
  }
  std::shared_ptr<CommitFilter> filter() const;
  // A path filter's result set is still growing.
  bool isFiltering() const;
  bool isSearchResultsEmpty() const;

  const std::shared_ptr<SourcedCommitList>& commitList() const { return m_commitList; }
  const std::shared_ptr<SearchResultsCommitList>& searchResultsCommitList() const {
    return m_searchResultsCommitList;
  }
  const std::shared_ptr<FilteredCommitList>& filteredCommitList() const { return m_filteredCommitList; }

  // Forwarded to the current list; without one the facade is empty.
  bool isEmpty() const override;
  int count() const override;
  platform::Publisher<int> countPublisher() const override { return m_count.publisher(); }
  int maxTrackCount() const override;
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::shared_ptr<CommitRowItem> item(int index) override;
  std::optional<OID> oid(int index) override;

 private:
  struct InputState {
    std::optional<ReflogEntry> firstHeadReflogEntry;
    std::optional<OID> indexChecksum;
    friend bool operator==(const InputState&, const InputState&) = default;
  };
  struct Input {
    SelectedSourceItem item;
    InputState state;
  };

  CommitListFacade() = default;
  void buildPipeline(const std::shared_ptr<RepositoryStatus>& status);
  void receiveItem(const std::optional<SelectedSourceItem>& item);
  void receiveState(const InputState& state);
  void combine();
  void reloadStep(const Input& input);

  platform::Published<std::optional<SelectedSourceItem>> m_selectedSourceItem{std::nullopt};
  std::shared_ptr<Repository> m_repository;
  bool m_includeTrackedBranchInSource = true;
  std::shared_ptr<SourcedCommitList> m_commitList;
  std::shared_ptr<SearchResultsCommitList> m_searchResultsCommitList;
  std::shared_ptr<FilteredCommitList> m_filteredCommitList;
  bool m_ignoreNextHeadReflogEntry = false;
  // Whether the throttle has passed a pair yet.
  bool m_hasPassedPair = false;
  // Counts the reload steps, so that a source read in the background for an
  // earlier step is dropped.
  std::uint64_t m_reloadSteps = 0;
  platform::Published<std::shared_ptr<CommitListProtocol>> m_currentCommitList{nullptr};
  platform::Published<int> m_count{0};
  platform::Subscription m_countSubscription;

  std::optional<SelectedSourceItem> m_latestItem;
  std::optional<InputState> m_latestState;
  std::unique_ptr<platform::Throttle<Input>> m_throttle;
  platform::Subscription m_itemSubscription;
  platform::Subscription m_stateSubscription;
};

}  // namespace vantry
