/*
 * Checks the geometry that links matching stretches on the two sides of a divider strip. Each step
 * gets hand-written numbers instead of another step's result: merging the visible index ranges,
 * measuring an entry's vertical extent, and pairing entries by index. Only the last test chains
 * two steps, building outlines and then looking up which one holds a point.
 */
#include "Keel2Kit/model/DividerLinkGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantry;
using namespace vantry::dividerLinks;

// The second number of a range is a length, so the union runs from the smaller start, 5, to the
// larger end, max(5 + 2, 6 + 3) = 9, giving length 4.
TEST(DividerLinkGeometry, VisibleUnion) {
  // Left shows 5 to 7, right 6 to 9: one range 5 through 9.
  EXPECT_EQ(visibleUnion({5, 2}, {6, 3}), (SegmentIndexRange{5, 4}));
  EXPECT_EQ(visibleUnion({6, 3}, {5, 2}), (SegmentIndexRange{5, 4}));
  EXPECT_EQ(visibleUnion({0, 0}, {0, 0}), (SegmentIndexRange{0, 0}));
  // The ends are 3 and 9, so the gap is counted too: 9 - 2 = 7, not 1 + 1.
  EXPECT_EQ(visibleUnion({2, 1}, {8, 1}), (SegmentIndexRange{2, 7})) << "everything between counts";
}

TEST(DividerLinkGeometry, EntryExtentsTable) {
  const QRectF line(0, 100, 300, 20);
  const QRectF extra(0, 140, 300, 20);
  struct Case {
    std::string name;
    RunShape run;
    double minY;
    double maxY;
  };
  // Rectangles are x, y, width, height: the 60-high run spans 100 to 160 and is cut at 140, where
  // the extra line starts. The two one-character cases differ only in the last flag, which decides
  // whether 140 to 160 stays. The side placeholder ends at its line's middle, 100 + 20 / 2 = 110,
  // and starts one point above.
  const std::vector<Case> cases = {
      {"a run keeps its rectangle", {QRectF(0, 100, 300, 40), QRectF(), 2, false, false}, 100, 140},
      {"a side placeholder narrows to 1 point mid-line", {line, QRectF(), 1, true, false}, 109, 110},
      {"a middle placeholder keeps its line", {line, QRectF(), 1, true, true}, 100, 120},
      {"the last run leaves out the extra line", {QRectF(0, 100, 300, 60), extra, 5, false, false}, 100, 140},
      {"a one-character side run keeps the extra line",
       {QRectF(0, 120, 300, 40), extra, 1, false, false},
       120,
       160},
      {"a one-character middle run leaves it out",
       {QRectF(0, 120, 300, 40), extra, 1, false, true},
       120,
       140},
      {"a run above the extra line is untouched", {QRectF(0, 20, 300, 40), extra, 5, false, false}, 20, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryExtents e = entryExtents(7, SegmentType::insertion, c.run);
    EXPECT_EQ(e.index, 7);
    EXPECT_EQ(e.type, SegmentType::insertion);
    EXPECT_DOUBLE_EQ(e.minY, c.minY);
    EXPECT_DOUBLE_EQ(e.maxY, c.maxY);
  }
}

TEST(DividerLinkGeometry, PairEntries) {
  const auto e = [](std::int64_t index, double y) {
    return EntryExtents{index, SegmentType::removal, y, y + 10};
  };
  struct Case {
    std::string name;
    std::vector<EntryExtents> left;
    std::vector<EntryExtents> right;
    std::vector<std::int64_t> pairedIndexes;
  };
  const std::vector<Case> cases = {
      {"same indexes pair in order", {e(1, 0), e(3, 50)}, {e(1, 5), e(3, 60)}, {1, 3}},
      {"an index on one side only gets no band", {e(1, 0), e(3, 50), e(5, 90)}, {e(3, 60), e(7, 99)}, {3}},
      {"nothing shared", {e(1, 0)}, {e(2, 0)}, {}},
      {"an index repeated on the left pairs while the right has one", {e(3, 0), e(3, 20)}, {e(3, 5)}, {3}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pairs = pairEntries(c.left, c.right);
    std::vector<std::int64_t> indexes;
    for (const auto& [l, r] : pairs) {
      EXPECT_EQ(l.index, r.index);
      indexes.push_back(l.index);
    }
    EXPECT_EQ(indexes, c.pairedIndexes);
  }
  // The table compares only indexes; here index 3 starts at 50 on the left and 60 on the right, so
  // swapped or copied extents would show.
  const auto pairs = pairEntries({e(1, 0), e(3, 50)}, {e(1, 5), e(3, 60)});
  // Fatal on purpose, since pairs[1] would read past the end of a shorter result.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].first.minY, 50);
  EXPECT_EQ(pairs[1].second.minY, 60) << "each side keeps its own extent";
}

TEST(DividerLinkGeometry, OutlineJoinsTheStretchesOnBothEdges) {
  // 40 wide; left stretch 100..140, right a 1-point rule at 209..210.
  const QPainterPath band = linkOutline(40, 100, 140, 209, 210);
  struct Probe {
    std::string name;
    QPointF point;
    bool inside;
  };
  const std::vector<Probe> probes = {
      {"left edge inside the stretch", {0.5, 120}, true},
      {"left edge above", {0.5, 95}, false},
      {"left edge below", {0.5, 145}, false},
      {"right edge at the rule", {39.5, 209.5}, true},
      {"right edge off the rule", {39.5, 200}, false},
      {"middle, halfway down", {20, (120 + 209.5) / 2}, true},
      {"middle, far above", {20, 100}, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(band.contains(p.point), p.inside);
  }
  // The straight sides sit outside the strip; the curves leave horizontally.
  const QRectF box = band.boundingRect();
  EXPECT_DOUBLE_EQ(box.left(), -1);
  EXPECT_DOUBLE_EQ(box.right(), 41);
  EXPECT_DOUBLE_EQ(box.top(), 100);
  EXPECT_DOUBLE_EQ(box.bottom(), 210);

  // Equal stretches on both edges give level bands, 0 to 50 and 40 to 90, so y 45 lies in both, 80
  // only in the second and 95 in neither.
  const std::vector<QPainterPath> outlines = {linkOutline(40, 0, 50, 0, 50), linkOutline(40, 40, 90, 40, 90)};
  EXPECT_EQ(bandAt(outlines, {20, 45}), 0u) << "where two overlap the first wins";
  EXPECT_EQ(bandAt(outlines, {20, 80}), 1u);
  EXPECT_EQ(bandAt(outlines, {20, 95}), std::nullopt);
}
