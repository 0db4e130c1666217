#include "GitCore/history/GrowingCommitRowItemList.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace vantry {

namespace {

struct PackedTrack {
  std::int16_t from;
  std::int16_t to;
  std::int8_t colourIndex;
  bool isNonFinalMerge;
};

struct PackedRow {
  OID oid;
  // The row's child tracks, then its parent tracks, in the track store.
  std::uint64_t firstTrack;
  std::uint16_t childTracks;
  std::uint16_t parentTracks;
  std::int16_t commitIndex;
  CommitAheadBehindStatus aheadBehindStatus;
  bool hasCommit;
};

// One queue for all lists: a reload releases the list it replaces, whose
// reading then stops, so at most one read is worth running at a time.
platform::DispatchQueue& loadingQueue() {
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.GrowingCommitRowItemList"));
  return *queue;
}

QList<RawTrack> unpacked(const std::deque<PackedTrack>& store, std::uint64_t first, int count) {
  QList<RawTrack> tracks;
  tracks.reserve(count);
  for (int k = 0; k < count; ++k) {
    const PackedTrack& track = store[first + std::uint64_t(k)];
    tracks.append(RawTrack{track.from, track.to, track.colourIndex, track.isNonFinalMerge, std::nullopt});
  }
  return tracks;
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
  // Deques, so that a long history grows without copying what it holds.
  std::deque<PackedRow> rows;
  std::deque<PackedTrack> tracks;
  // The row after the packed ones, as the sequence made it.
  std::shared_ptr<CommitRowItem> newest;
  std::shared_ptr<Repository> repository;
  bool isExhausted = false;
  bool isAtEnd = false;
  int maxTrackCount = 0;

  size_t unlockedRowCount() const { return rows.size() + (newest ? 1 : 0); }

  void unlockedPack(const CommitRowItem& row) {
    const QList<RawTrack> childTracks = row.childTracks();
    const QList<RawTrack> parentTracks = row.parentTracks();
    rows.push_back(PackedRow{row.oid(), std::uint64_t(tracks.size()), std::uint16_t(childTracks.size()),
                             std::uint16_t(parentTracks.size()), row.commitIndex(), row.aheadBehindStatus(),
                             row.commit().has_value()});
    for (const QList<RawTrack>* side : {&childTracks, &parentTracks})
      for (const RawTrack& track : *side)
        tracks.push_back(PackedTrack{track.from, track.to, track.colourIndex, track.isNonFinalMerge});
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
  if (at < m_loader->rows.size()) return m_loader->rows[at].oid;
  if (m_loader->newest && at == m_loader->rows.size()) return m_loader->newest->oid();
  return std::nullopt;
}

std::shared_ptr<CommitRowItem> GrowingCommitRowItemList::item(int index) {
  Q_ASSERT(index >= 0);
  if (index < 0) return nullptr;
  if (const std::shared_ptr<CommitRowItem>* whole = m_wholeRows.object(index)) return *whole;
  std::optional<PackedRow> packed;
  QList<RawTrack> childTracks;
  QList<RawTrack> parentTracks;
  std::shared_ptr<Repository> repository;
  {
    std::lock_guard lock(m_loader->mutex);
    const size_t at = size_t(index);
    if (m_loader->newest && at == m_loader->rows.size()) return m_loader->newest;
    if (at >= m_loader->rows.size()) return nullptr;
    packed = m_loader->rows[at];
    childTracks = unpacked(m_loader->tracks, packed->firstTrack, packed->childTracks);
    parentTracks = unpacked(m_loader->tracks, packed->firstTrack + packed->childTracks, packed->parentTracks);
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
  row->setTracks(std::move(childTracks), std::move(parentTracks), packed->commitIndex);
  m_wholeRows.insert(index, new std::shared_ptr<CommitRowItem>(row));
  return row;
}

void GrowingCommitRowItemList::read(const std::shared_ptr<Loader>& loader) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastPublished = Clock::now();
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
      loader->maxTrackCount = std::max(loader->maxTrackCount, int(row->parentTracks().size()));
      // The sequence has dropped the targets of the row before this one.
      if (loader->newest) loader->unlockedPack(*loader->newest);
      if (!loader->repository && row->commit()) loader->repository = row->commit()->repository();
      loader->newest = std::move(row);
      count = loader->unlockedRowCount();
    }
    const Clock::time_point now = Clock::now();
    if (count == size_t(kFirstBatchSize) || now - lastPublished >= kPublishInterval) {
      lastPublished = now;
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
