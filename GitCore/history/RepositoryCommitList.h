#pragma once

#include "GitCore/git/ReflogEntry.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitListBase.h"
#include "GitCore/history/CommitListNotifier.h"
#include "platform/Published.h"

#include <QHash>

#include <memory>
#include <optional>

namespace vantry {

class RepositoryController;

// What the sourced and the filtered list share: the controller whose
// repository they walk, a walker (each list its own), the notifier, the
// repository state seen at the last load and the published count. Main
// thread.
class RepositoryCommitList : public CommitListBase {
 public:
  using RemoteState = QHash<QString, std::optional<OID>>;

  RepositoryCommitList(std::shared_ptr<RepositoryController> repositoryController,
                       std::shared_ptr<RevWalk> revWalk, std::weak_ptr<CommitListNotifier> commitListNotifier,
                       std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                       std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource);

  platform::Publisher<int> countPublisher() const override { return m_count.publisher(); }
  std::shared_ptr<Repository> repository() const override;

 protected:
  // HEAD's newest reflog entry and the remote state, as a load records them.
  struct SeenState {
    std::optional<ReflogEntry> firstHeadReflogEntry;
    RemoteState remoteState;
  };

  // Stores HEAD's newest reflog entry and the remote state as the status
  // has them now (absent without a status); answers whether either differs
  // from the last load. Before the status has built its first state, a
  // load whose walk reads them itself (`walkReads`) stores nothing and is
  // told that they may differ: what its walk reads is adopted instead.
  bool recordRepositoryState(bool walkReads = false);
  // Whether the last load waits for its walk's reading.
  bool awaitsWalkState() const { return m_awaitsWalkState; }
  // Read as the status reads them, before the walk reads the references,
  // through a handle of the repository's own that no other task holds.
  static SeenState readRepositoryState(const Repository& repository);
  // Stores `seen` as the last load's state, unless a load has stored the
  // status's since.
  void adoptWalkState(SeenState seen);
  // The count follows `counts` from now on; without one it is 0.
  void followCount(const std::optional<platform::Publisher<int>>& counts);

  std::shared_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<RevWalk> m_revWalk;
  std::weak_ptr<CommitListNotifier> m_commitListNotifier;

 private:
  std::optional<ReflogEntry> m_lastRefLogEntry;
  std::optional<RemoteState> m_lastRemoteState;
  bool m_awaitsWalkState = false;
  platform::Published<int> m_count{0};
  platform::Subscription m_countSubscription;
};

}  // namespace vantry
