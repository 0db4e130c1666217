#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/history/CommitListBase.h"
#include "GitCore/history/CommitListNotifier.h"
#include "platform/CancellationToken.h"

#include <QList>

#include <memory>
#include <optional>

namespace vantry {

// The commits whose ids the commit search delivers, in the order delivered,
// without lanes. Main thread.
class SearchResultsCommitList final : public CommitListBase,
                                      public std::enable_shared_from_this<SearchResultsCommitList> {
 public:
  SearchResultsCommitList(std::weak_ptr<CommitListNotifier> commitListNotifier,
                          std::shared_ptr<Repository> repository,
                          std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                          std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource);

  bool isEmpty() const override { return m_oids.isEmpty(); }
  // The commits resolved so far: ids that cannot be looked up take no row.
  int count() const override { return int(m_commits.size()); }
  platform::Publisher<int> countPublisher() const override { return m_count.publisher(); }
  int maxTrackCount() const override { return 0; }
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::shared_ptr<CommitRowItem> item(int index) override;

  // Follows a publisher of search results (the values are taken over on
  // the main thread); none stops following.
  void setSearchResultOIDs(std::optional<platform::Publisher<QList<OID>>> searchResultOIDs);
  // A new search result; resolved into commits while the history shows a
  // search and the ids changed.
  void setOIDs(QList<OID> oids);
  const QList<OID>& oids() const { return m_oids; }
  const QList<Commit>& commits() const { return m_commits; }

 private:
  std::weak_ptr<CommitListNotifier> m_commitListNotifier;
  std::shared_ptr<Repository> m_repository;
  platform::Subscription m_oidSink;
  std::optional<platform::CancellationToken> m_updateTask;
  QList<OID> m_oids;
  QList<Commit> m_commits;
  platform::Published<int> m_count{0};
};

}  // namespace vantry
