#pragma once

#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitCore/history/RepositoryCommitList.h"
#include "GitCore/repository/Source.h"
#include "platform/CancellationToken.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

// The history of a source, in topological and time order, with graph lanes
// and ahead/behind marks, its rows read to the end in the background.
// Main thread; the rows are built in the background.
class SourcedCommitList final : public RepositoryCommitList,
                                public std::enable_shared_from_this<SourcedCommitList> {
 public:
  SourcedCommitList(std::weak_ptr<CommitListNotifier> commitListNotifier, std::shared_ptr<RevWalk> revWalk,
                    std::shared_ptr<RepositoryController> repositoryController,
                    std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                    std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource);

  bool isEmpty() const override;
  int count() const override;
  int maxTrackCount() const override;
  std::shared_ptr<CommitRowItem> item(int index) override;
  std::optional<OID> oid(int index) override;

  // Rebuilds the rows when the source, HEAD's newest reflog entry or the
  // remote state changed since the last load, or when `forced`.
  void load(const Source& source, bool forced);
  // Starts a new build of the rows, cancelling one still running; the rows
  // shown stay until the new row list exists.
  void reload();

  // A rebuild is under way: the rows shown are to be replaced, and the
  // new build may already have taken their walk over, so that they stop
  // short of the history's end.
  bool isReloading() const { return m_isReloading; }

  const Source& source() const { return m_source; }
  const std::shared_ptr<GrowingCommitRowItemList>& commitRowItems() const { return m_commitRowItems; }
  // Every assignment of the row list, the current one first.
  platform::Publisher<std::shared_ptr<GrowingCommitRowItemList>> commitRowItemsPublisher() const {
    return m_commitRowItemsSubject.publisher();
  }

 private:
  // A reload's end: its row list, or none when it gave up, and the state
  // its walk read when the load waited for that.
  void endRebuild(std::uint64_t build, std::shared_ptr<GrowingCommitRowItemList> rows,
                  std::optional<SeenState> seen);
  void setCommitRowItems(std::shared_ptr<GrowingCommitRowItemList> rows);

  std::shared_ptr<GrowingCommitRowItemList> m_commitRowItems;
  platform::Published<std::shared_ptr<GrowingCommitRowItemList>> m_commitRowItemsSubject;
  Source m_source = Source::allBranchesAndTags();
  std::optional<platform::CancellationToken> m_refreshTask;
  // Counts the reloads, so that only the last one ends the rebuild.
  std::uint64_t m_reloads = 0;
  bool m_isReloading = false;
};

}  // namespace vantry
