#include "GitCore/history/SourcedCommitList.h"

#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

platform::DispatchQueue& reloadQueue() {
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.SourcedCommitList.reload"));
  return *queue;
}

}  // namespace

SourcedCommitList::SourcedCommitList(std::weak_ptr<CommitListNotifier> commitListNotifier,
                                     std::shared_ptr<RevWalk> revWalk,
                                     std::shared_ptr<RepositoryController> repositoryController,
                                     std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                                     std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource)
    : RepositoryCommitList(std::move(repositoryController), std::move(revWalk), std::move(commitListNotifier),
                           std::move(commitSignatureResolver), std::move(selectedSourceItemSource)) {}

bool SourcedCommitList::isEmpty() const { return !m_commitRowItems || m_commitRowItems->isEmpty(); }

int SourcedCommitList::count() const {
  return m_commitRowItems ? m_commitRowItems->numberOfAvailableItems() : 0;
}

int SourcedCommitList::maxTrackCount() const {
  return m_commitRowItems ? m_commitRowItems->maxTrackCount() : 0;
}

std::shared_ptr<CommitRowItem> SourcedCommitList::item(int index) {
  if (m_commitRowItems) {
    if (std::shared_ptr<CommitRowItem> row = m_commitRowItems->item(index)) return row;
  }
  return makeRow(std::nullopt, false);
}

std::optional<OID> SourcedCommitList::oid(int index) {
  if (index >= count() || !m_commitRowItems) return std::nullopt;
  return m_commitRowItems->oid(index);
}

void SourcedCommitList::load(const Source& source, bool forced) {
  bool rebuild = forced;
  if (!(source == m_source)) {
    m_source = source;
    rebuild = true;
  }
  if (recordRepositoryState(true)) rebuild = true;
  if (rebuild) reload();
}

void SourcedCommitList::reload() {
  const std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return;
  if (m_refreshTask) m_refreshTask->cancel();
  const platform::CancellationToken token;
  m_refreshTask = token;
  const std::uint64_t build = ++m_reloads;
  m_isReloading = true;

  // The walk and the first ahead/behind reads wait on libgit2: they run in
  // the background, and the row list is made and assigned back here.
  reloadQueue().async([weakSelf = weak_from_this(), revWalk = m_revWalk, source = m_source,
                       selected = selectedSourceItem(), resolver = commitSignatureResolver(),
                       notifier = m_commitListNotifier, repository, token, build,
                       readsState = awaitsWalkState()] {
    if (weakSelf.expired() || token.isCancelled()) return;
    // Read before the references, so that a change after them is one the
    // status's state shows.
    std::optional<SeenState> seen;
    if (readsState) seen = readRepositoryState(*repository);
    // Told on whichever thread reads the failing part: now, or as rows load.
    const auto tellNotifier = [notifier, token](const LibGitError& error) {
      platform::DispatchQueue::main().async([notifier, token, error] {
        if (token.isCancelled()) return;
        if (const std::shared_ptr<CommitListNotifier> receiver = notifier.lock())
          receiver->historyCouldNotBeRead(error);
      });
    };
    std::shared_ptr<CommitSequence> commits =
        CommitSequence::make(revWalk, source, CommitSequence::kHistorySorting, tellNotifier);
    if (!commits) {
      platform::DispatchQueue::main().async([weakSelf, build, seen = std::move(seen)]() mutable {
        if (const std::shared_ptr<SourcedCommitList> self = weakSelf.lock())
          self->endRebuild(build, nullptr, std::move(seen));
      });
      return;
    }
    // The rows the view draws ask for their signatures, not every row walked.
    auto rows = std::make_shared<CommitRowItemSequence>(commits, nullptr, true, repository, selected);
    if (token.isCancelled()) return;
    // The rows are read from here on, while the main thread may still be
    // building the window that shows them.
    std::shared_ptr<GrowingCommitRowItemList> list = GrowingCommitRowItemList::make(rows, notifier, resolver);
    platform::DispatchQueue::main().async(
        [weakSelf, list = std::move(list), build, seen = std::move(seen)]() mutable {
          std::shared_ptr<SourcedCommitList> self = weakSelf.lock();
          if (!self) return;
          self->endRebuild(build, std::move(list), std::move(seen));
        });
  });
}

void SourcedCommitList::endRebuild(std::uint64_t build, std::shared_ptr<GrowingCommitRowItemList> rows,
                                   std::optional<SeenState> seen) {
  if (seen) adoptWalkState(std::move(*seen));
  // Over before anyone hears of the new rows, unless a later reload runs.
  if (build == m_reloads) m_isReloading = false;
  if (rows) {
    setCommitRowItems(std::move(rows));
  } else if (!m_isReloading) {
    // The rows shown stay, and are all there is: their count, sent again,
    // tells those waiting for more.
    followCount(m_commitRowItems ? std::optional(m_commitRowItems->numberOfAvailableItemsPublisher())
                                 : std::nullopt);
  }
}

void SourcedCommitList::setCommitRowItems(std::shared_ptr<GrowingCommitRowItemList> rows) {
  m_commitRowItems = std::move(rows);
  followCount(m_commitRowItems ? std::optional(m_commitRowItems->numberOfAvailableItemsPublisher())
                               : std::nullopt);
  m_commitRowItemsSubject.send(m_commitRowItems);
}

}  // namespace vantry
