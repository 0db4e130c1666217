#include "GitCore/history/PackedCommitRows.h"

#include <gtest/gtest.h>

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
