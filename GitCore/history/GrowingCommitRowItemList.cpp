#include "GitCore/history/GrowingCommitRowItemList.h"

#include "platform/DispatchQueue.h"

#include <algorithm>

namespace vantry {

// What the background chunk load shares with the list; it outlives a list
// released while a chunk loads.
struct GrowingCommitRowItemList::Loader {
  std::shared_ptr<CommitRowItemIterator> iterator;
  std::weak_ptr<GrowingCommitRowItemList> list;
  std::atomic<bool> isCancelled{false};

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<CommitRowItem>> rows;
  bool isExhausted = false;
  bool isAtEnd = false;
  int maxTrackCount = 0;

  size_t rowCount() const {
    std::lock_guard lock(mutex);
    return rows.size();
  }
};

namespace {

// One queue for all lists: a reload cancels the list it replaces, so at
// most one load is worth running at a time.
platform::DispatchQueue& loadingQueue() {
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.GrowingCommitRowItemList"));
  return *queue;
}

}  // namespace

GrowingCommitRowItemList::GrowingCommitRowItemList(std::shared_ptr<CommitRowItemIterator> iterator,
                                                   std::weak_ptr<CommitListNotifier> commitListNotifier)
    : m_commitListNotifier(std::move(commitListNotifier)), m_loader(std::make_shared<Loader>()) {
  m_loader->iterator = std::move(iterator);
}

std::shared_ptr<GrowingCommitRowItemList> GrowingCommitRowItemList::make(
    std::shared_ptr<CommitRowItemIterator> iterator, std::weak_ptr<CommitListNotifier> commitListNotifier) {
  std::shared_ptr<GrowingCommitRowItemList> list(
      new GrowingCommitRowItemList(std::move(iterator), std::move(commitListNotifier)));
  list->m_loader->list = list;
  list->loadMoreIfNeeded(0);
  return list;
}

GrowingCommitRowItemList::~GrowingCommitRowItemList() { m_loader->isCancelled = true; }

bool GrowingCommitRowItemList::isEmpty() const {
  std::lock_guard lock(m_loader->mutex);
  return m_loader->rows.empty() && (m_loader->isExhausted || m_numberOfAvailableItems.value() == 0);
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

std::shared_ptr<CommitRowItem> GrowingCommitRowItemList::item(int index) {
  Q_ASSERT(index >= 0);
  loadMoreIfNeeded(index);
  std::lock_guard lock(m_loader->mutex);
  if (index < 0 || size_t(index) >= m_loader->rows.size()) return nullptr;
  return m_loader->rows[size_t(index)];
}

void GrowingCommitRowItemList::loadMoreIfNeeded(int index) {
  if (qsizetype(index) < qsizetype(m_loader->rowCount()) - 1) return;
  if (m_isLoading) return;
  m_isLoading = true;
  loadingQueue().async([loader = m_loader, index] { loadChunk(loader, index); });
}

void GrowingCommitRowItemList::loadChunk(const std::shared_ptr<Loader>& loader, int index) {
  // Back on the main thread: the count is published once per chunk.
  const auto finish = [loader](bool publish) {
    platform::DispatchQueue::main().async([loader, publish] {
      std::shared_ptr<GrowingCommitRowItemList> list = loader->list.lock();
      if (!list) return;
      list->m_isLoading = false;
      if (publish) list->m_numberOfAvailableItems.send(int(loader->rowCount()));
    });
  };
  {
    std::lock_guard lock(loader->mutex);
    // Exhausted, or rows arrived meanwhile.
    if (loader->isExhausted || qsizetype(index) < qsizetype(loader->rows.size()) - 1) {
      finish(false);
      return;
    }
  }
  for (int count = 0; count < kChunkSize;) {
    std::shared_ptr<CommitRowItem> row = loader->iterator->next();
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
    loader->rows.push_back(std::move(row));
    ++count;
  }
  finish(true);
}

}  // namespace vantry
