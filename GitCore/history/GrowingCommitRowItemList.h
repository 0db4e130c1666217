#pragma once

#include "GitCore/history/CommitListNotifier.h"
#include "GitCore/history/CommitRowItemIterator.h"
#include "platform/Published.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

// The rows behind the history view, pulled from a row sequence in chunks of
// at most kChunkSize rows, only when the view asks for a row at or beyond
// the last loaded one. Used on the main thread; the rows are built on a
// background queue (a row waits for libgit2) and appended as they arrive,
// and the count is published on the main thread once per chunk.
class GrowingCommitRowItemList {
 public:
  static constexpr int kChunkSize = 200;

  // Starts loading the first chunk. Call on the main thread.
  static std::shared_ptr<GrowingCommitRowItemList> make(std::shared_ptr<CommitRowItemIterator> iterator,
                                                        std::weak_ptr<CommitListNotifier> commitListNotifier);
  // Cancels a chunk still loading: its next row is dropped.
  ~GrowingCommitRowItemList();
  GrowingCommitRowItemList(const GrowingCommitRowItemList&) = delete;
  GrowingCommitRowItemList& operator=(const GrowingCommitRowItemList&) = delete;

  // No row loaded, and loading has stopped for good or the count is 0.
  bool isEmpty() const;
  // The row count as last published.
  int numberOfAvailableItems() const { return m_numberOfAvailableItems.value(); }
  platform::Publisher<int> numberOfAvailableItemsPublisher() const {
    return m_numberOfAvailableItems.publisher();
  }
  // The largest number of parent tracks of any row loaded so far.
  int maxTrackCount() const;
  bool isExhausted() const;
  // The last chunk met the end of the row sequence: every row is loaded
  // (the list is not exhausted, a later request finds the end again).
  bool isAtEnd() const;
  bool isLoading() const { return m_isLoading; }
  const std::weak_ptr<CommitListNotifier>& commitListNotifier() const { return m_commitListNotifier; }

  // The row when it has been loaded (also beyond the published count);
  // asks for the next chunk when `index` is at or beyond the last row.
  std::shared_ptr<CommitRowItem> item(int index);
  // Starts one chunk when `index` is at or beyond the last loaded row and
  // none is loading. Main thread.
  void loadMoreIfNeeded(int index);

 private:
  struct Loader;

  GrowingCommitRowItemList(std::shared_ptr<CommitRowItemIterator> iterator,
                           std::weak_ptr<CommitListNotifier> commitListNotifier);
  static void loadChunk(const std::shared_ptr<Loader>& loader, int index);

  std::weak_ptr<CommitListNotifier> m_commitListNotifier;
  std::shared_ptr<Loader> m_loader;
  platform::Published<int> m_numberOfAvailableItems{0};
  bool m_isLoading = false;  // main thread only
};

}  // namespace vantry
