#include "GitCore/history/GrowingCommitRowItemList.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

// Hands out `total` placeholder rows; rows from `holdAt` on wait for the
// gate. Each row has as many parent tracks as its index modulo 4.
class FakeRows final : public CommitRowItemIterator {
 public:
  explicit FakeRows(int total, int holdAt = -1) : m_total(total), m_holdAt(holdAt) {}
  std::shared_ptr<CommitRowItem> next() override {
    const int index = m_read++;
    if (index >= m_total) return nullptr;
    if (index == m_holdAt) gate.wait();
    auto row = std::make_shared<CommitRowItem>(std::nullopt, nullptr, CommitAheadBehindStatus::neither);
    row->setTracks({}, QList<RawTrack>(index % 4), 0);
    return row;
  }
  int read() const { return m_read; }
  test::Gate gate;

 private:
  const int m_total;
  const int m_holdAt;
  std::atomic<int> m_read{0};
};

}  // namespace

TEST(GrowingCommitRowItemList, EmptyHistoryPublishesZero) {
  auto rows = std::make_shared<FakeRows>(0);
  auto list = GrowingCommitRowItemList::make(rows, {});
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), 0);
  EXPECT_TRUE(list->isEmpty());
  EXPECT_FALSE(list->isExhausted());
  EXPECT_TRUE(list->isAtEnd());
}

TEST(GrowingCommitRowItemList, LoadsInChunksOfTwoHundredAsTheViewReachesTheEnd) {
  auto rows = std::make_shared<FakeRows>(250);
  auto list = GrowingCommitRowItemList::make(rows, {});
  std::vector<int> counts;
  platform::Subscription subscription =
      list->numberOfAvailableItemsPublisher().subscribe([&](int count) { counts.push_back(count); });
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), 200);
  EXPECT_EQ(list->maxTrackCount(), 3);
  EXPECT_FALSE(list->isAtEnd());

  // Below the last row nothing more loads.
  EXPECT_TRUE(list->item(100));
  EXPECT_FALSE(list->isLoading());
  // Past the last row a chunk starts; the row itself may already have
  // arrived from it by the time the call returns.
  list->item(220);
  EXPECT_TRUE(list->isLoading());
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), 250);
  // The whole history is loaded, which does not exhaust the list.
  EXPECT_TRUE(list->isAtEnd());
  EXPECT_FALSE(list->isExhausted());
  EXPECT_TRUE(list->item(220));

  // At the end a request runs an empty chunk that publishes the same count.
  EXPECT_TRUE(list->item(249));
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(counts, (std::vector<int>{0, 200, 250, 250}));
}

TEST(GrowingCommitRowItemList, RequestsDuringAChunkStartNoSecondOneAndSeeRowsAsTheyArrive) {
  auto rows = std::make_shared<FakeRows>(300, 50);
  auto list = GrowingCommitRowItemList::make(rows, {});
  ASSERT_TRUE(test::waitUntil([&] { return rows->read() == 51; }));
  // The rows before the held one are served before the count is published.
  EXPECT_EQ(list->numberOfAvailableItems(), 0);
  EXPECT_TRUE(list->item(49));
  for (int k = 0; k < 5; ++k) list->item(49);
  rows->gate.open();
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), 200);
  EXPECT_EQ(rows->read(), 200);
}

TEST(GrowingCommitRowItemList, ReleasedListDropsTheRowInFlight) {
  auto rows = std::make_shared<FakeRows>(300, 10);
  std::weak_ptr<GrowingCommitRowItemList> weak;
  {
    auto list = GrowingCommitRowItemList::make(rows, {});
    weak = list;
    ASSERT_TRUE(test::waitUntil([&] { return rows->read() == 11; }));
  }
  EXPECT_TRUE(weak.expired());
  rows->gate.open();
  // The load stops after the held row instead of reading the whole chunk.
  // Chunks load one after another: once a later list has its rows, the
  // released list's chunk has ended.
  auto laterRows = std::make_shared<FakeRows>(1);
  auto later = GrowingCommitRowItemList::make(laterRows, {});
  ASSERT_TRUE(test::pumpMainUntil([&] { return !later->isLoading(); }));
  EXPECT_EQ(rows->read(), 11);
}
