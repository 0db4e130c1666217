#include "GitCore/history/GrowingCommitRowItemList.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/history/PackedCommitRows.h"
#include "platform/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vantry {

namespace {

// One queue for all lists: a reload releases the list it replaces, whose
// reading then stops, so at most one read is worth running at a time.
platform::DispatchQueue& loadingQueue() {
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.GrowingCommitRowItemList"));
  return *queue;
}

}  // namespace

// What the background read shares with the list; it outlives a list
// released while it reads.
struct GrowingCommitRowItemList::Loader {
  std::shared_ptr<CommitRowItemIterator> iterator;
  std::weak_ptr<GrowingCommitRowItemList> list;
  std::atomic<bool> isCancelled{false};
  std::atomic<bool> publishPending{false};

  mutable std::mutex mutex;
  PackedCommitRows rows;
  // The row after the packed ones, as the sequence made it, and its parent
  // tracks as it came, before the sequence drops their merge flags.
  std::shared_ptr<CommitRowItem> newest;
  QList<RawTrack> newestParentTracks;
  std::shared_ptr<Repository> repository;
  bool isExhausted = false;
  bool isAtEnd = false;
  int maxTrackCount = 0;

  size_t unlockedRowCount() const { return rows.size() + (newest ? 1 : 0); }

  void unlockedPack(const CommitRowItem& row) {
    rows.append(row.oid(), row.hasCommit(), row.aheadBehindStatus(), row.commitIndex(), row.childTracks(),
                newestParentTracks);
  }
};

GrowingCommitRowItemList::GrowingCommitRowItemList(std::shared_ptr<CommitRowItemIterator> iterator,
                                                   std::weak_ptr<CommitListNotifier> commitListNotifier,
                                                   std::shared_ptr<CommitSignatureResolver> resolver)
    : m_commitListNotifier(std::move(commitListNotifier)),
      m_resolver(std::move(resolver)),
      m_loader(std::make_shared<Loader>()) {
  m_loader->iterator = std::move(iterator);
}

std::shared_ptr<GrowingCommitRowItemList> GrowingCommitRowItemList::make(
    std::shared_ptr<CommitRowItemIterator> iterator, std::weak_ptr<CommitListNotifier> commitListNotifier,
    std::shared_ptr<CommitSignatureResolver> resolver) {
  std::shared_ptr<GrowingCommitRowItemList> list(
      new GrowingCommitRowItemList(std::move(iterator), std::move(commitListNotifier), std::move(resolver)));
  list->m_loader->list = list;
  loadingQueue().async([loader = list->m_loader] { read(loader); });
  return list;
}

GrowingCommitRowItemList::~GrowingCommitRowItemList() { m_loader->isCancelled = true; }

bool GrowingCommitRowItemList::isEmpty() const {
  std::lock_guard lock(m_loader->mutex);
  return m_loader->unlockedRowCount() == 0 &&
         (m_loader->isExhausted || m_numberOfAvailableItems.value() == 0);
}

int GrowingCommitRowItemList::maxTrackCount() const {
  std::lock_guard lock(m_loader->mutex);
  return m_loader->maxTrackCount;
}

bool GrowingCommitRowItemList::isExhausted() const {
  std::lock_guard lock(m_loader->mutex);
  return m_loader->isExhausted;
}

bool GrowingCommitRowItemList::isAtEnd() const {
  std::lock_guard lock(m_loader->mutex);
  return m_loader->isAtEnd;
}

std::optional<OID> GrowingCommitRowItemList::oid(int index) const {
  Q_ASSERT(index >= 0);
  std::lock_guard lock(m_loader->mutex);
  if (index < 0) return std::nullopt;
  const size_t at = size_t(index);
  if (at < m_loader->rows.size()) return m_loader->rows.oid(at);
  if (m_loader->newest && at == m_loader->rows.size()) return m_loader->newest->oid();
  return std::nullopt;
}

std::shared_ptr<CommitRowItem> GrowingCommitRowItemList::item(int index) {
  Q_ASSERT(index >= 0);
  if (index < 0) return nullptr;
  if (const std::shared_ptr<CommitRowItem>* whole = m_wholeRows.object(index)) return *whole;
  std::optional<PackedCommitRows::Row> packed;
  std::shared_ptr<Repository> repository;
  {
    std::lock_guard lock(m_loader->mutex);
    const size_t at = size_t(index);
    if (m_loader->newest && at == m_loader->rows.size()) return m_loader->newest;
    if (at >= m_loader->rows.size()) return nullptr;
    packed = m_loader->rows.row(at);
    repository = m_loader->repository;
  }
  std::optional<Commit> commit;
  if (packed->hasCommit && repository) {
    // Read without the repository lock, as the walk reads commits, so that
    // drawing a row never waits for a long read holding it. A commit that
    // cannot be read any more leaves the row without one.
    try {
      commit = repository->lookupCommit(packed->oid);
    } catch (const LibGitError&) {
      commit.reset();
    }
  }
  auto row = std::make_shared<CommitRowItem>(std::move(commit), m_resolver, packed->aheadBehindStatus);
  row->setTracks(std::move(packed->childTracks), std::move(packed->parentTracks), packed->commitIndex);
  m_wholeRows.insert(index, new std::shared_ptr<CommitRowItem>(row));
  return row;
}

void GrowingCommitRowItemList::read(const std::shared_ptr<Loader>& loader) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastPublished = Clock::now();
  size_t publishedCount = 0;
  while (true) {
    if (loader->isCancelled) {
      std::lock_guard lock(loader->mutex);
      loader->isExhausted = true;
      break;
    }
    std::shared_ptr<CommitRowItem> row = loader->iterator->next();
    size_t count = 0;
    {
      std::lock_guard lock(loader->mutex);
      if (!row) {
        loader->isAtEnd = true;
        break;
      }
      if (loader->isCancelled) {
        loader->isExhausted = true;
        break;
      }
      // The sequence has dropped the targets of the row before this one.
      if (loader->newest) loader->unlockedPack(*loader->newest);
      if (!loader->repository) loader->repository = row->repository();
      loader->newestParentTracks = row->parentTracks();
      loader->maxTrackCount = std::max(loader->maxTrackCount, int(loader->newestParentTracks.size()));
      loader->newest = std::move(row);
      count = loader->unlockedRowCount();
    }
    // A table of rows of their own heights lays every row out again at
    // each count: later counts wait until the rows have grown by half, so
    // that the whole history costs the view a few times its length.
    const Clock::time_point now = Clock::now();
    const bool grown =
        now - lastPublished >= kPublishInterval && count >= publishedCount + publishedCount / 2;
    if (count == size_t(kFirstBatchSize) || grown || now - lastPublished >= kLongestPublishInterval) {
      lastPublished = now;
      publishedCount = count;
      publish(loader);
    }
  }
  // The walk's state goes with it; the rows stay.
  loader->iterator.reset();
  publish(loader);
}

void GrowingCommitRowItemList::publish(const std::shared_ptr<Loader>& loader) {
  // One count on its way at a time: it reads the rows when it arrives.
  if (loader->publishPending.exchange(true)) return;
  platform::DispatchQueue::main().async([loader] {
    loader->publishPending.exchange(false);
    const std::shared_ptr<GrowingCommitRowItemList> list = loader->list.lock();
    if (!list) return;
    int count = 0;
    {
      std::lock_guard lock(loader->mutex);
      count = int(loader->unlockedRowCount());
      if (loader->isAtEnd || loader->isExhausted) list->m_isLoading = false;
    }
    list->m_numberOfAvailableItems.send(count);
  });
}

}  // namespace vantry
