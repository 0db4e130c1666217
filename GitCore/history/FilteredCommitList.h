#pragma once

#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitCore/history/RepositoryCommitList.h"
#include "GitCore/repository/CommitFilter.h"

#include <memory>

namespace vantry {

// The commits of a path filter, growing while the filter walks, without
// lanes. Main thread.
class FilteredCommitList final : public RepositoryCommitList,
                                 public std::enable_shared_from_this<FilteredCommitList> {
 public:
  FilteredCommitList(std::shared_ptr<RepositoryController> repositoryController,
                     std::shared_ptr<RevWalk> revWalk, std::weak_ptr<CommitListNotifier> commitListNotifier,
                     std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                     std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource);

  bool isEmpty() const override;
  int count() const override { return m_shas ? m_shas->numberOfOIDs() : 0; }
  int maxTrackCount() const override { return 0; }
  std::shared_ptr<CommitRowItem> item(int index) override;

  const std::shared_ptr<CommitFilter>& filter() const { return m_filter; }
  // A different filter starts a new result set; an equal one changes
  // nothing.
  void setFilter(std::shared_ptr<CommitFilter> filter);
  // Sets `filter` unless it equals the one in use (or that one as it was
  // set), and records the repository state it was loaded at.
  void load(const std::shared_ptr<CommitFilter>& filter);
  const std::shared_ptr<FilteredCommitSHAs>& shas() const { return m_shas; }

 private:
  void setShas(std::shared_ptr<FilteredCommitSHAs> shas);

  // The filter as it was set, before rename following extended its paths.
  std::shared_ptr<CommitFilter> m_unmodifiedFilter;
  std::shared_ptr<CommitFilter> m_filter;
  std::shared_ptr<FilteredCommitSHAs> m_shas;
};

}  // namespace vantry
