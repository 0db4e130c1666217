#include "GitCore/history/PackedCommitRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vantry;

namespace {

RawTrack randomTrack(std::mt19937& random, int lanes) {
  RawTrack track;
  track.from = std::int16_t(int(random() % std::uint32_t(lanes + 1)) - 1);
  track.to = std::int16_t(random() % std::uint32_t(lanes));
  track.colourIndex = std::int8_t(random() % 8);
  track.isNonFinalMerge = random() % 5 == 0;
  if (random() % 2) track.toSHA = QString(40, QLatin1Char('a' + char(random() % 6)));
  return track;
}

QList<RawTrack> passed(QList<RawTrack> tracks) {
  for (RawTrack& track : tracks) {
    track.isNonFinalMerge = false;
    track.toSHA.reset();
  }
  return tracks;
}

}  // namespace

// Rows of every shape come back as the sequence leaves a row it has passed:
// lanes, colours and order kept, targets and merge flags gone. Shapes:
// child tracks continuing the row above (its tracks not ending at the lower
// edge) and ones that do not, lanes below 256, up to a thousand, and -1.
TEST(PackedCommitRows, RowsComeBackAsTheSequenceLeavesThem) {
  struct Shape {
    const char* name;
    int lanes;
    int continuingInTen;
  };
  const std::vector<Shape> shapes = {
      {"few lanes, children continuing", 6, 10},
      {"few lanes, mixed", 6, 5},
      {"lanes up to 255", 255, 7},
      {"lanes past 255", 1000, 7},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::mt19937 random(20270101);
    PackedCommitRows packed;
    std::vector<PackedCommitRows::Row> written;
    QList<RawTrack> above;
    for (int index = 0; index < 3000; ++index) {
      PackedCommitRows::Row row;
      git_oid raw{};
      for (auto& byte : raw.id) byte = static_cast<unsigned char>(random());
      row.oid = OID(raw);
      row.hasCommit = random() % 7 != 0;
      row.aheadBehindStatus = CommitAheadBehindStatus(random() % 3);
      row.commitIndex = std::int16_t(int(random() % 8) - 1);
      const bool continues = int(random() % 10) < shape.continuingInTen;
      if (continues) {
        for (const RawTrack& track : above)
          if (!track.isNonFinalMerge)
            row.childTracks.append(RawTrack{track.to, std::int16_t(random() % std::uint32_t(shape.lanes)),
                                            track.colourIndex, false, track.toSHA});
      } else {
        for (std::uint32_t k = random() % 6; k > 0; --k)
          row.childTracks.append(randomTrack(random, shape.lanes));
      }
      for (std::uint32_t k = random() % 7; k > 0; --k)
        row.parentTracks.append(randomTrack(random, shape.lanes));
      packed.append(row.oid, row.hasCommit, row.aheadBehindStatus, row.commitIndex, row.childTracks,
                    row.parentTracks);
      above = row.parentTracks;
      written.push_back(std::move(row));
    }
    ASSERT_EQ(packed.size(), written.size());
    for (size_t index = 0; index < written.size(); ++index) {
      SCOPED_TRACE(testing::Message() << "row " << index);
      const PackedCommitRows::Row read = packed.row(index);
      const PackedCommitRows::Row& expected = written[index];
      EXPECT_EQ(packed.oid(index), expected.oid);
      EXPECT_EQ(read.oid, expected.oid);
      EXPECT_EQ(read.hasCommit, expected.hasCommit);
      EXPECT_EQ(read.aheadBehindStatus, expected.aheadBehindStatus);
      EXPECT_EQ(read.commitIndex, expected.commitIndex);
      ASSERT_EQ(read.childTracks, passed(expected.childTracks));
      ASSERT_EQ(read.parentTracks, passed(expected.parentTracks));
      for (const QList<RawTrack>* tracks : {&read.childTracks, &read.parentTracks})
        for (const RawTrack& track : *tracks) {
          EXPECT_FALSE(track.isNonFinalMerge);
          EXPECT_FALSE(track.toSHA.has_value());
        }
    }
  }
}

// A wide graph as a long history draws it: a hundred and more lanes running
// straight down, a row closing a lane (those right of it move left), opening
// one at the right, or leaving them all. Its rows come back whole in any
// order of reading, key rows and the rows between them alike, and the store
// keeps the lanes each row changes, not every lane of every row.
TEST(PackedCommitRows, AWideGraphKeepsWhatEachRowChanges) {
  std::mt19937 random(85361);
  PackedCommitRows packed;
  std::vector<PackedCommitRows::Row> written;
  std::vector<std::int8_t> colours(150);
  for (std::int8_t& colour : colours) colour = std::int8_t(1 + random() % 7);
  QList<RawTrack> above;
  size_t wholeBytes = 0;
  for (int index = 0; index < 2000; ++index) {
    PackedCommitRows::Row row;
    git_oid raw{};
    for (auto& byte : raw.id) byte = static_cast<unsigned char>(random());
    row.oid = OID(raw);
    row.hasCommit = true;
    const auto lanes = std::int16_t(colours.size());
    row.commitIndex = std::int16_t(random() % std::uint32_t(lanes));
    for (const RawTrack& track : above)
      if (!track.isNonFinalMerge)
        row.childTracks.append(RawTrack{track.to, track.to, track.colourIndex, false, std::nullopt});
    if (above.isEmpty())
      for (std::int16_t lane = 0; lane < lanes; ++lane)
        row.childTracks.append(RawTrack{lane, lane, colours[size_t(lane)], false, std::nullopt});
    const std::uint32_t change = random() % 4;
    const std::int16_t closed = change == 0 && lanes > 100 ? row.commitIndex : std::int16_t(-1);
    for (std::int16_t lane = 0; lane < lanes; ++lane) {
      if (lane == closed) continue;
      const std::int16_t to = closed >= 0 && lane > closed ? std::int16_t(lane - 1) : lane;
      row.parentTracks.append(RawTrack{lane, to, colours[size_t(lane)], false, std::nullopt});
    }
    if (closed >= 0) colours.erase(colours.begin() + closed);
    if (change == 1 && lanes < 200) {
      colours.push_back(std::int8_t(1 + random() % 7));
      row.parentTracks.append(
          RawTrack{row.commitIndex, std::int16_t(colours.size() - 1), colours.back(), false, std::nullopt});
    }
    // A merge parent led into a lane that runs to it already, now and then.
    if (change == 2)
      row.parentTracks.append(RawTrack{row.commitIndex, 0, colours.front(), true, std::nullopt});
    wholeBytes += size_t(row.childTracks.size() + row.parentTracks.size()) * 3;
    packed.append(row.oid, row.hasCommit, row.aheadBehindStatus, row.commitIndex, row.childTracks,
                  row.parentTracks);
    above = row.parentTracks;
    written.push_back(std::move(row));
  }
  std::vector<size_t> order(written.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), random);
  for (size_t index : order) {
    SCOPED_TRACE(testing::Message() << "row " << index);
    const PackedCommitRows::Row read = packed.row(index);
    EXPECT_EQ(read.oid, written[index].oid);
    EXPECT_EQ(read.commitIndex, written[index].commitIndex);
    ASSERT_EQ(read.childTracks, passed(written[index].childTracks));
    ASSERT_EQ(read.parentTracks, passed(written[index].parentTracks));
  }
  EXPECT_LT(packed.trackBytes(), wholeBytes / 4);
}
