#include "GitCore/history/GrowingCommitRowItemList.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

// Row `index`'s tracks: as many child tracks as its index modulo 3 and
// parent tracks as its index modulo 4, with lanes, colours, targets and
// merge flags taken from the index, so that a row packed and built again
// can be told from any other.
QList<RawTrack> tracksOf(int index, int count, bool parents) {
  QList<RawTrack> tracks;
  for (int k = 0; k < count; ++k)
    tracks.append(RawTrack{std::int16_t(k), std::int16_t((index + k) % 5), std::int8_t((index + k) % 8),
                           parents && k == 1, QStringLiteral("%1").arg(index, 40, 10, QLatin1Char('0'))});
  return tracks;
}

QList<RawTrack> withoutTargets(QList<RawTrack> tracks) {
  for (RawTrack& track : tracks) {
    track.toSHA.reset();
    track.isNonFinalMerge = false;
  }
  return tracks;
}

// Hands out `total` rows without commits, dropping the targets of the row
// before as the row sequence does; rows from `holdAt` on wait for the gate.
class FakeRows final : public CommitRowItemIterator {
 public:
  explicit FakeRows(int total, int holdAt = -1) : m_total(total), m_holdAt(holdAt) {}
  std::shared_ptr<CommitRowItem> next() override {
    const int index = m_read++;
    if (index >= m_total) return nullptr;
    if (index == m_holdAt) gate.wait();
    const auto status = CommitAheadBehindStatus(index % 3);
    auto row = std::make_shared<CommitRowItem>(std::nullopt, nullptr, status);
    row->setTracks(tracksOf(index, index % 3, false), tracksOf(index, index % 4, true),
                   std::int16_t(index % 6));
    if (m_previous) m_previous->clearTrackTargets();
    m_previous = row;
    return row;
  }
  int read() const { return m_read; }
  test::Gate gate;

 private:
  const int m_total;
  const int m_holdAt;
  std::atomic<int> m_read{0};
  std::shared_ptr<CommitRowItem> m_previous;
};

}  // namespace

TEST(GrowingCommitRowItemList, EmptyHistoryPublishesZero) {
  auto rows = std::make_shared<FakeRows>(0);
  auto list = GrowingCommitRowItemList::make(rows, {});
  EXPECT_TRUE(list->isLoading());
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), 0);
  EXPECT_TRUE(list->isEmpty());
  EXPECT_FALSE(list->isExhausted());
  EXPECT_TRUE(list->isAtEnd());
  EXPECT_FALSE(list->item(0));
  EXPECT_FALSE(list->oid(0));
}

// Nobody asks for a row: the whole sequence is read, and its count comes in
// a few growing batches, the last one the whole.
TEST(GrowingCommitRowItemList, ReadsToTheEndWithoutBeingAsked) {
  constexpr int kTotal = 20000;
  auto rows = std::make_shared<FakeRows>(kTotal);
  auto list = GrowingCommitRowItemList::make(rows, {});
  std::vector<int> counts;
  platform::Subscription subscription =
      list->numberOfAvailableItemsPublisher().subscribe([&](int count) { counts.push_back(count); });
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), kTotal);
  EXPECT_EQ(rows->read(), kTotal + 1);
  EXPECT_TRUE(list->isAtEnd());
  EXPECT_FALSE(list->isExhausted());
  EXPECT_EQ(list->maxTrackCount(), 3);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), kTotal);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  // Batches, not a count a row.
  EXPECT_LT(counts.size(), 100u);
}

// Every row comes back as the sequence made it, whether kept packed or
// built again for the view: mark, dot lane, lanes, colours; the rows before
// the newest without their targets, as the sequence left them; the newest
// is the sequence's own row.
TEST(GrowingCommitRowItemList, RowsReadBackAsTheSequenceMadeThem) {
  constexpr int kTotal = 3 * GrowingCommitRowItemList::kWholeRows;
  auto rows = std::make_shared<FakeRows>(kTotal);
  auto list = GrowingCommitRowItemList::make(rows, {});
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  // Twice over, so that the second pass builds again rows no longer kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (int index = 0; index < kTotal; ++index) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << ", row " << index);
      const std::shared_ptr<CommitRowItem> row = list->item(index);
      ASSERT_TRUE(row);
      EXPECT_FALSE(row->commit());
      EXPECT_EQ(list->oid(index), OID::zero());
      EXPECT_EQ(row->aheadBehindStatus(), CommitAheadBehindStatus(index % 3));
      EXPECT_EQ(row->commitIndex(), index % 6);
      QList<RawTrack> children = tracksOf(index, index % 3, false);
      QList<RawTrack> parents = tracksOf(index, index % 4, true);
      if (index < kTotal - 1) {
        children = withoutTargets(children);
        parents = withoutTargets(parents);
      }
      ASSERT_EQ(row->childTracks(), children);
      ASSERT_EQ(row->parentTracks(), parents);
      for (qsizetype k = 0; k < parents.size(); ++k)
        EXPECT_EQ(row->parentTracks()[k].isNonFinalMerge, parents[k].isNonFinalMerge);
    }
  }
  // Rows on screen are asked for again and again: the same row each time.
  EXPECT_EQ(list->item(kTotal - 5), list->item(kTotal - 5));
  EXPECT_FALSE(list->item(kTotal));
}

// The first batch is there while later rows are still being read, and rows
// read are served before their count comes.
TEST(GrowingCommitRowItemList, TheFirstRowsComeBeforeTheWalkEnds) {
  const int held = 3 * GrowingCommitRowItemList::kFirstBatchSize;
  auto rows = std::make_shared<FakeRows>(held + 50, held);
  auto list = GrowingCommitRowItemList::make(rows, {});
  ASSERT_TRUE(test::pumpMainUntil([&] { return list->numberOfAvailableItems() > 0; }));
  EXPECT_GE(list->numberOfAvailableItems(), GrowingCommitRowItemList::kFirstBatchSize);
  EXPECT_LE(list->numberOfAvailableItems(), held);
  ASSERT_TRUE(test::waitUntil([&] { return rows->read() == held + 1; }));
  EXPECT_TRUE(list->isLoading());
  EXPECT_FALSE(list->isAtEnd());
  EXPECT_TRUE(list->item(held - 1));
  EXPECT_FALSE(list->item(held));
  rows->gate.open();
  ASSERT_TRUE(test::pumpMainUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->numberOfAvailableItems(), held + 50);
}

TEST(GrowingCommitRowItemList, ReleasedListStopsReading) {
  auto rows = std::make_shared<FakeRows>(300, 10);
  std::weak_ptr<GrowingCommitRowItemList> weak;
  {
    auto list = GrowingCommitRowItemList::make(rows, {});
    weak = list;
    ASSERT_TRUE(test::waitUntil([&] { return rows->read() == 11; }));
  }
  EXPECT_TRUE(weak.expired());
  rows->gate.open();
  // The read stops after the held row instead of reading on. Reads run one
  // after another: once a later list has its rows, the released list's has
  // ended.
  auto laterRows = std::make_shared<FakeRows>(1);
  auto later = GrowingCommitRowItemList::make(laterRows, {});
  ASSERT_TRUE(test::pumpMainUntil([&] { return !later->isLoading(); }));
  EXPECT_EQ(rows->read(), 11);
}
