#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/history/CommitListNotifier.h"
#include "GitCore/history/CommitRowItemIterator.h"
#include "platform/Published.h"

#include <QCache>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry {

class CommitSignatureResolver;

// The rows behind the history view. The whole row sequence is read in the
// background from the moment the list is made, whether or not the view
// asks for rows, and the count is published on the main thread in batches:
// the first kFirstBatchSize rows at once, then at most once per
// kPublishInterval and only once the rows have grown by half since the last
// count, but at least once per kLongestPublishInterval, and once more at
// the end.
//
// A row passed by the sequence is kept packed (its id, mark, dot lane and
// tracks in a few bytes, no text and no commit); the commit of a row is
// read again only when the row is asked for, and the last rows asked for
// are kept whole. The newest row stays as the sequence made it. Used on the
// main thread.
class GrowingCommitRowItemList {
 public:
  static constexpr int kFirstBatchSize = 100;
  static constexpr std::chrono::milliseconds kPublishInterval{100};
  static constexpr std::chrono::milliseconds kLongestPublishInterval{1000};
  // Rows kept whole for the view: more than a tall screen's.
  static constexpr int kWholeRows = 400;

  // Starts reading. `resolver`, when given, is asked for the signature
  // status of each row built whole for the view. Call on any thread; the
  // list is used on the main thread from then on.
  static std::shared_ptr<GrowingCommitRowItemList> make(
      std::shared_ptr<CommitRowItemIterator> iterator, std::weak_ptr<CommitListNotifier> commitListNotifier,
      std::shared_ptr<CommitSignatureResolver> resolver = nullptr);
  // Stops the reading: the next row is dropped.
  ~GrowingCommitRowItemList();
  GrowingCommitRowItemList(const GrowingCommitRowItemList&) = delete;
  GrowingCommitRowItemList& operator=(const GrowingCommitRowItemList&) = delete;

  // No row read, and reading has stopped for good or the count is 0.
  bool isEmpty() const;
  // The row count as last published.
  int numberOfAvailableItems() const { return m_numberOfAvailableItems.value(); }
  platform::Publisher<int> numberOfAvailableItemsPublisher() const {
    return m_numberOfAvailableItems.publisher();
  }
  // The largest number of parent tracks of any row read so far.
  int maxTrackCount() const;
  // Reading stopped before the end: the sequence failed or the list was
  // released.
  bool isExhausted() const;
  // The sequence's end was read: every row is there.
  bool isAtEnd() const;
  // The rows are still being read, or their last count not yet published.
  bool isLoading() const { return m_isLoading; }
  const std::weak_ptr<CommitListNotifier>& commitListNotifier() const { return m_commitListNotifier; }

  // The row once it has been read (also beyond the published count); none
  // otherwise.
  std::shared_ptr<CommitRowItem> item(int index);
  // The commit id of a row read (all zero for a row without a commit),
  // without building the row.
  std::optional<OID> oid(int index) const;

 private:
  struct Loader;

  GrowingCommitRowItemList(std::shared_ptr<CommitRowItemIterator> iterator,
                           std::weak_ptr<CommitListNotifier> commitListNotifier,
                           std::shared_ptr<CommitSignatureResolver> resolver);
  static void read(const std::shared_ptr<Loader>& loader);
  static void publish(const std::shared_ptr<Loader>& loader);

  std::weak_ptr<CommitListNotifier> m_commitListNotifier;
  std::shared_ptr<CommitSignatureResolver> m_resolver;
  std::shared_ptr<Loader> m_loader;
  platform::Published<int> m_numberOfAvailableItems{0};
  bool m_isLoading = true;                                              // main thread only
  QCache<int, std::shared_ptr<CommitRowItem>> m_wholeRows{kWholeRows};  // main thread only
};

}  // namespace vantry
