/*
 * Checks how a list of commits becomes history rows: the lane each commit sits in, the tracks
 * entering and leaving its row, and the colours given to lanes. A test first creates named commits
 * in a HistoryRepo, then rows() opens that repository, feeds the listed commits to a
 * CommitRowItemSequence and drains it. expectTracks() compares the resulting tracks with small
 * tables, turning ids back into commit names. The colour tracker, track equality and the row
 * without a commit are tested on their own, without a repository.
 */
#include "GitCore/history/ColourTracker.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "tests/GitCore/HistoryFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// A track as written in the tables below: from, to, colour, target name.
struct Track {
  int from;
  int to;
  int colour;
  const char* target;
  // True where a merge joins a lane that another track already occupies, as B's second parent Y
  // does in WorkedExample.
  bool nonFinal = false;
};

class CommitRowFixture : public ::testing::Test {
 protected:
  // Rows for the named commits listed in this order.
  std::vector<std::shared_ptr<CommitRowItem>> rows(const QStringList& order, bool includeTracks = true) {
    // The commits must exist before this call, since their names are looked up in history.shas
    // here. The order passed in is the row order, newest first, whatever order the commits were
    // created in.
    repository = history.open();
    QStringList shas;
    for (const QString& name : order) shas.append(history.shas.value(name));
    // Kept in a member, not a local, so that a test can still read the colour tracker after the
    // rows are drained.
    sequence =
        std::make_unique<CommitRowItemSequence>(std::make_shared<test::ListedCommits>(repository, shas),
                                                nullptr, includeTracks, repository, std::nullopt);
    std::vector<std::shared_ptr<CommitRowItem>> result;
    while (std::shared_ptr<CommitRowItem> row = sequence->next()) result.push_back(row);
    return result;
  }

  void expectTracks(const QList<RawTrack>& actual, const std::vector<Track>& expected) {
    // The fatal check stops this helper before the loop can index past the end of a shorter list;
    // the calling test itself goes on.
    ASSERT_EQ(actual.size(), qsizetype(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(actual[k].from, expected[k].from);
      EXPECT_EQ(actual[k].to, expected[k].to);
      EXPECT_EQ(actual[k].colourIndex, expected[k].colour);
      EXPECT_EQ(actual[k].isNonFinalMerge, expected[k].nonFinal);
      // A null target leaves the track's target unchecked.
      if (expected[k].target) {
        EXPECT_EQ(history.names.value(actual[k].target()), S(expected[k].target));
      }
    }
  }

  test::HistoryRepo history;
  std::shared_ptr<Repository> repository;
  std::unique_ptr<CommitRowItemSequence> sequence;
};

}  // namespace

// The tracker starts as 1 to 7 and hands out its front entry, which then moves to the back.
// Marking 3 as used moves it to the back as well, while 0 and -1 are not in the list and change
// nothing. Seven more calls go once round and restore the order, so the eighth gives 2 again.
TEST(ColourTracker, HandsOutTheColourUsedLongestAgo) {
  ColourTracker tracker;
  EXPECT_EQ(tracker.nextColourIndex(), 1);
  EXPECT_EQ(tracker.colourIndexes(), (QList<std::int8_t>{2, 3, 4, 5, 6, 7, 1}));
  tracker.markUsed(3);
  EXPECT_EQ(tracker.colourIndexes(), (QList<std::int8_t>{2, 4, 5, 6, 7, 1, 3}));
  tracker.markUsed(0);
  tracker.markUsed(-1);
  EXPECT_EQ(tracker.colourIndexes(), (QList<std::int8_t>{2, 4, 5, 6, 7, 1, 3}));
  for (int k = 0; k < 7; ++k) tracker.nextColourIndex();
  EXPECT_EQ(tracker.nextColourIndex(), 2);
}

TEST(RawTrack, EqualityIgnoresTheMergeFlagAndReadsNoTargetAsEmpty) {
  EXPECT_EQ((RawTrack{0, 1, 2, false, S("a")}), (RawTrack{0, 1, 2, true, S("a")}));
  EXPECT_EQ((RawTrack{0, 1, 2, false, std::nullopt}), (RawTrack{0, 1, 2, false, QString()}));
  EXPECT_NE((RawTrack{0, 1, 2, false, S("a")}), (RawTrack{0, 1, 2, false, S("b")}));
  EXPECT_NE((RawTrack{0, 1, 2, false, {}}), (RawTrack{0, 1, 3, false, {}}));
}

// A's lane 0 leads to B. No lane leads to Q, so it opens lane 1 with colour 1 towards Y. B
// continues lane 0 to its first parent X; its second parent Y already has lane 1, so B adds the
// track 0 to 1 in that lane's colour. At Y both lanes meet in lane 0.
TEST_F(CommitRowFixture, WorkedExample) {
  history.commit(S("Y"));
  history.commit(S("X"), {S("Y")});
  history.commit(S("B"), {S("X"), S("Y")});
  history.commit(S("Q"), {S("Y")});
  history.commit(S("A"), {S("B")});
  const auto result = rows({S("A"), S("Q"), S("B"), S("X"), S("Y")});
  ASSERT_EQ(result.size(), 5u);

  struct Row {
    const char* name;
    int commitIndex;
    std::vector<Track> childTracks;
    std::vector<Track> parentTracks;
  };
  const std::vector<Row> expected = {
      {"A", 0, {}, {{0, 0, 0, "B"}}},
      {"Q", 1, {{0, 0, 0, nullptr}}, {{0, 0, 0, "B"}, {1, 1, 1, "Y"}}},
      {"B",
       0,
       {{0, 0, 0, nullptr}, {1, 1, 1, nullptr}},
       {{0, 0, 0, "X"}, {1, 1, 1, "Y"}, {0, 1, 1, "Y", true}}},
      {"X", 0, {{0, 0, 0, nullptr}, {1, 1, 1, nullptr}}, {{0, 0, 0, "Y"}, {1, 1, 1, "Y"}}},
      {"Y", 0, {{0, 0, 0, "Y"}, {1, 0, 1, "Y"}}, {}},
  };
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(history.names.value(result[k]->sha()), S(expected[k].name));
    EXPECT_EQ(result[k]->commitIndex(), expected[k].commitIndex);
    EXPECT_EQ(result[k]->aheadBehindStatus(), CommitAheadBehindStatus::neither);
    std::vector<Track> children = expected[k].childTracks;
    std::vector<Track> parents = expected[k].parentTracks;
    // Only the newest row keeps targets and merge flags.
    if (k + 1 < expected.size()) {
      // The table holds the full targets for reading; they are cleared here for each row but the
      // last one read, whose tracks alone still carry them.
      for (Track& track : children) track.target = nullptr;
      for (Track& track : parents) track.target = nullptr, track.nonFinal = false;
      for (const RawTrack& track : result[k]->parentTracks()) EXPECT_FALSE(track.toSHA);
    }
    expectTracks(result[k]->childTracks(), children);
    expectTracks(result[k]->parentTracks(), parents);
  }
}

TEST_F(CommitRowFixture, FirstRowGivesEveryParentItsOwnLane) {
  history.commit(S("P1"));
  history.commit(S("P2"));
  history.commit(S("P3"));
  history.commit(S("M"), {S("P1"), S("P2"), S("P3")});
  const auto result = rows({S("M")});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0]->commitIndex(), 0);
  // Lane 0 has colour 0, which the tracker never holds. The two further parents draw 1 and 2 from
  // it, which is why those two end up at the back of the list below.
  expectTracks(result[0]->parentTracks(), {{0, 0, 0, "P1"}, {0, 1, 1, "P2"}, {0, 2, 2, "P3"}});
  EXPECT_EQ(sequence->colourTracker().colourIndexes(), (QList<std::int8_t>{3, 4, 5, 6, 7, 1, 2}));
}

TEST_F(CommitRowFixture, OctopusMergeBelowTheFirstRowAddsLanesAtTheRight) {
  history.commit(S("P1"));
  history.commit(S("P2"));
  history.commit(S("P3"));
  history.commit(S("M"), {S("P1"), S("P2"), S("P3")});
  history.commit(S("T"), {S("M")});
  const auto result = rows({S("T"), S("M"), S("P1"), S("P2"), S("P3")});
  ASSERT_EQ(result.size(), 5u);
  EXPECT_EQ(result[1]->commitIndex(), 0);
  expectTracks(result[1]->parentTracks(), {{0, 0, 0, nullptr}, {0, 1, 1, nullptr}, {0, 2, 2, nullptr}});
  // P1 ends lane 0; the other two lanes close up to the left.
  EXPECT_EQ(result[2]->commitIndex(), 0);
  // Lanes 1 and 2 move to 0 and 1 but keep colours 1 and 2: a colour belongs to the line, not to
  // its position.
  expectTracks(result[2]->parentTracks(), {{0, 0, 1, nullptr}, {1, 1, 2, nullptr}});
  EXPECT_EQ(result[3]->commitIndex(), 0);
  expectTracks(result[4]->childTracks(), {{0, 0, 2, "P3"}});
}

TEST_F(CommitRowFixture, RootWithoutParentsHasNoTracks) {
  history.commit(S("R"));
  const auto result = rows({S("R")});
  ASSERT_EQ(result.size(), 1u);
  // With neither a child nor a parent track there is no lane to sit in, and the index is -1, not
  // 0.
  EXPECT_EQ(result[0]->commitIndex(), -1);
  EXPECT_TRUE(result[0]->childTracks().isEmpty());
  EXPECT_TRUE(result[0]->parentTracks().isEmpty());
}

TEST_F(CommitRowFixture, SecondUnrelatedHistoryGetsItsOwnLane) {
  history.commit(S("B"));
  history.commit(S("A"), {S("B")});
  history.commit(S("D"));
  history.commit(S("C"), {S("D")});
  history.commit(S("E"), {S("C")});
  const auto result = rows({S("A"), S("B"), S("E"), S("C"), S("D")});
  ASSERT_EQ(result.size(), 5u);
  // B ends the first history, so no lane is left open when E arrives.
  EXPECT_TRUE(result[1]->parentTracks().isEmpty());
  // E is reached by no lane: it sits at lane 0 with a fresh colour, and its
  // line continues down to D.
  EXPECT_EQ(result[2]->commitIndex(), 0);
  EXPECT_TRUE(result[2]->childTracks().isEmpty());
  expectTracks(result[2]->parentTracks(), {{0, 0, 1, nullptr}});
  EXPECT_EQ(result[3]->commitIndex(), 0);
  expectTracks(result[3]->childTracks(), {{0, 0, 1, nullptr}});
  expectTracks(result[3]->parentTracks(), {{0, 0, 1, nullptr}});
  EXPECT_EQ(result[4]->commitIndex(), 0);
  expectTracks(result[4]->childTracks(), {{0, 0, 1, "D"}});
}

TEST_F(CommitRowFixture, BranchTipTakesTheColourUsedLongestAgo) {
  history.commit(S("R"));
  history.commit(S("A"), {S("R")});
  history.commit(S("T1"), {S("R")});
  history.commit(S("T2"), {S("R")});
  const auto result = rows({S("A"), S("T1"), S("T2"), S("R")});
  ASSERT_EQ(result.size(), 4u);
  // T1 is no parent of A, so it opens lane 1 beside A's line to R, and T2 then opens lane 2 in the
  // same way.
  expectTracks(result[1]->parentTracks(), {{0, 0, 0, nullptr}, {1, 1, 1, nullptr}});
  expectTracks(result[2]->parentTracks(), {{0, 0, 0, nullptr}, {1, 1, 1, nullptr}, {2, 2, 2, nullptr}});
  // The two later lanes end at R without parent tracks.
  expectTracks(result[3]->childTracks(), {{0, 0, 0, "R"}, {1, 0, 1, "R"}, {2, 0, 2, "R"}});
}

TEST_F(CommitRowFixture, WithoutTracksRowsHaveNoLanes) {
  history.commit(S("R"));
  history.commit(S("A"), {S("R")});
  // Without tracks even connected commits report index -1, as a lone root does.
  for (const auto& row : rows({S("A"), S("R")}, false)) {
    EXPECT_EQ(row->commitIndex(), -1);
    EXPECT_TRUE(row->childTracks().isEmpty());
    EXPECT_TRUE(row->parentTracks().isEmpty());
  }
}

TEST(CommitRowItem, PlaceholderRowReportsTheZeroId) {
  // No commit stands behind this row, so its id reads as forty zeros.
  CommitRowItem row(std::nullopt, nullptr, CommitAheadBehindStatus::neither);
  EXPECT_EQ(row.oid(), OID::zero());
  EXPECT_EQ(row.sha(), QString(40, QLatin1Char('0')));
  EXPECT_EQ(row.commitIndex(), -1);
}
