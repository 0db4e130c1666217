/*
 * Checks the commit graph's measures, colours and pixels by painting rows into images and probing
 * single points. The geometry turns a line width and a screen scale into lane centres and ring
 * sizes, and the painter draws a row from two track lists: child tracks fill the half above the
 * middle line, parent tracks the half below. A small merge history supplies real rows, while other
 * tests build tracks by hand. The expected points follow from the geometry, so a change to its
 * measures moves the probes too.
 */
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitKit/historyview/graph/CommitGraphGeometry.h"
#include "GitKit/historyview/graph/CommitGraphPainter.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitCore/HistoryFixture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The middle line, where a row's two halves and its ring meet, lies at 14.
constexpr int kRowHeight = 28;
// Wide enough for four lanes at line width 4, which take 4 * 14 + 2 = 58.
constexpr int kStripWidth = 60;

// Compares channel by channel and leaves alpha out, so callers that paint on a transparent image
// check alpha themselves. The default tolerance leaves room for blended edges; the curve
// comparison passes 2 instead.
bool near(const QColor& actual, const QColor& expected, int tolerance = 12) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Includes alpha, so a failure message tells a transparent pixel from a black one.
std::string describe(const QColor& colour) { return colour.name(QColor::HexArgb).toStdString(); }

// A history made with "git commit-tree": root Y, X on main, F on a branch
// from Y, and M merging F into X. Rows in the order M, F, X, Y.
class CommitGraphFixture : public ::testing::Test {
 protected:
  // Parents are committed before the children that name them. M lists X before F, which makes X
  // the first parent and keeps it on lane 0 while F goes to lane 1. The rows come out as 0 for M,
  // 1 for F, 2 for X and 3 for Y, and the tests index them by these numbers.
  void SetUp() override {
    history.commit(QStringLiteral("Y"));
    history.commit(QStringLiteral("X"), {QStringLiteral("Y")});
    history.commit(QStringLiteral("F"), {QStringLiteral("Y")});
    history.commit(QStringLiteral("M"), {QStringLiteral("X"), QStringLiteral("F")});
    const std::shared_ptr<Repository> repository = history.open();
    QStringList shas;
    for (const char* name : {"M", "F", "X", "Y"}) shas.append(history.shas.value(QString::fromLatin1(name)));
    CommitRowItemSequence sequence(std::make_shared<test::ListedCommits>(repository, shas), nullptr, true,
                                   repository, std::nullopt);
    while (std::shared_ptr<CommitRowItem> row = sequence.next()) rows.push_back(row);
    // A fatal failure here keeps the test body from running, so the tests may index `rows` without
    // checking its size first.
    ASSERT_EQ(rows.size(), 4u);
  }

  // Paints one row into an image filled with the list's background.
  QImage paint(const CommitRowItem& row, bool dark, CommitGraphSelection selection = {}) const {
    // The opaque background lets a probe expect either a lane's colour or exactly this colour. The
    // bounds are passed a second time as the dirty rectangle, so nothing of the row is left out.
    QImage image(kStripWidth, kRowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(SystemColors::color(SystemColor::controlBackground, dark));
    QPainter painter(&image);
    const QRectF bounds(0, 0, kStripWidth, kRowHeight);
    CommitGraphPainter(geometry, dark, selection)
        .paint(painter, row.childTracks(), row.parentTracks(), row.commitIndex(), bounds, bounds);
    return image;
  }

  // Takes the pixel that contains the point: x 10.5 reads pixel 10, which covers 10 to 11.
  static QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
  }

  test::HistoryRepo history;
  std::vector<std::shared_ptr<CommitRowItem>> rows;
  // Line width 4 at one pixel a point puts the lanes at 8, 22, 36 and 50.
  const CommitGraphGeometry geometry{4.0, 1.0};
};

}  // namespace

TEST(CommitGraphGeometry, DerivesEveryMeasureFromTheLineWidth) {
  struct Case {
    const char* name;
    double width;
    std::optional<double> scale;
    double laneWidth;
    double inset;
    std::vector<double> centres;
  };
  // Neighbouring centres lie one lane width apart: 8, 22 and 36 for a lane width of 14. A stroke
  // of 3 centred on 5.5 covers 4 to 7, whole pixels at scale 1. A missing scale stands for a strip
  // that is in no window.
  const std::vector<Case> cases = {
      {"w 4 on a 2x screen", 4.0, 2.0, 14, 2, {8, 22, 36}},
      {"w 3 on a 1x screen: half a pixel left so the stroke starts on a pixel", 3.0, 1.0, 11, 0, {5.5, 16.5}},
      {"w 3 in no window stays unrounded", 3.0, std::nullopt, 11, 0, {5.5, 16.5}},
      {"w 2.25 on a 1x screen: no inset below 3.5", 2.25, 1.0, 8, 0, {3.5, 11.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommitGraphGeometry geometry(c.width, c.scale);
    EXPECT_DOUBLE_EQ(geometry.laneWidth(), c.laneWidth);
    EXPECT_DOUBLE_EQ(geometry.sideInset(), c.inset);
    for (size_t lane = 0; lane < c.centres.size(); ++lane)
      EXPECT_DOUBLE_EQ(geometry.xPosition(std::int16_t(lane)), c.centres[lane]) << lane;
  }
  // The ring's stroke is centred on its radius, so with radius 5 and line width 3 it covers 3.5 to
  // 6.5 from the centre, and the cut-out radius is its inner edge.
  const CommitGraphGeometry retina(4.0, 2.0);
  EXPECT_DOUBLE_EQ(retina.ringRadius(), 5);
  EXPECT_DOUBLE_EQ(retina.ringLineWidth(), 3);
  EXPECT_DOUBLE_EQ(retina.cutOutRadius(), 3.5);
  // Lane 1 is centred at x 22 and the rectangle's middle is y 10, so a radius of 5 spans 17 to 27
  // and 5 to 15.
  EXPECT_EQ(retina.commitCircleRect(1, QRectF(0, 0, 40, 20)), QRectF(17, 5, 10, 10));
  // The width follows from the highest lane either list touches, at whichever end of a track: here
  // lane 2, so three lanes of 14 plus the inset of 2. Without tracks even the inset is dropped.
  EXPECT_DOUBLE_EQ(retina.intrinsicWidth({RawTrack{0, 2, 0, false, {}}}, {RawTrack{1, 1, 1, false, {}}}), 44);
  EXPECT_DOUBLE_EQ(retina.intrinsicWidth({}, {}), 0);
}

TEST(CommitGraphGeometry, ThinsTheLanesAsTheGraphWidens) {
  struct Case {
    const char* name;
    std::optional<int> maxTrackCount;
    std::optional<double> scale;
    double width;
  };
  // From the fourth lane on, each lane takes 0.175 off the width: four lanes give 4 - 0.175 =
  // 3.825 and twelve give 4 - 9 * 0.175 = 2.425. At scale 2 the result is rounded to half points,
  // so 3.825 becomes 4 and 2.425 becomes 2.5.
  const std::vector<Case> cases = {
      {"no commit list", std::nullopt, std::nullopt, 4.0},
      {"no rows", 0, std::nullopt, 4.0},
      {"three lanes", 3, std::nullopt, 4.0},
      {"four lanes", 4, std::nullopt, 3.825},
      {"twelve lanes", 12, std::nullopt, 2.425},
      {"beyond twelve", 13, std::nullopt, 2.25},
      {"four lanes on a 2x screen", 4, 2.0, 4.0},
      {"twelve lanes on a 2x screen", 12, 2.0, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(CommitGraphGeometry::trackLineWidth(c.maxTrackCount, c.scale), c.width, 1e-9);
  }
}

// Index 0 is one fixed blue in both appearances, while the others are looked up for light or dark.
// Index 7 is the system's blue, not a return to the fixed one.
TEST(CommitGraphPainter, LaneColoursCycleThroughThePaletteAfterTheirOwnBlue) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_EQ(CommitGraphPainter::laneColor(0, dark), QColor::fromRgbF(0.0269f, 0.5793f, 0.8808f));
    EXPECT_EQ(CommitGraphPainter::laneColor(1, dark), SystemColors::color(SystemColor::systemPurple, dark));
    EXPECT_EQ(CommitGraphPainter::laneColor(6, dark), SystemColors::color(SystemColor::systemYellow, dark));
    EXPECT_EQ(CommitGraphPainter::laneColor(7, dark), SystemColors::color(SystemColor::systemBlue, dark));
  }
}

TEST(CommitGraphPainter, ContinuesALaneThatChangesLanesAsOneCurve) {
  // The first three values of a track are the lane it starts on, the lane it ends on and its
  // colour index. A child track ends at the middle line and a parent track starts there, so {2, 1,
  // 3} can run on into {1, 1, 3}.
  const QList<RawTrack> parents = {RawTrack{0, 0, 0, false, {}}, RawTrack{1, 1, 3, false, {}}};
  struct Case {
    const char* name;
    RawTrack child;
    bool continued;
  };
  // The last two children each have a parent track that matches in lane and colour, so they show
  // that these two conditions are not sufficient: the child must also change lanes and must not
  // end on the commit's lane, which is 0 here.
  const std::vector<Case> cases = {
      {"same colour carries on", RawTrack{2, 1, 3, false, {}}, true},
      {"another colour does not", RawTrack{2, 1, 4, false, {}}, false},
      {"a lane into the commit ends there", RawTrack{2, 0, 0, false, {}}, false},
      {"a straight lane is not an S", RawTrack{1, 1, 3, false, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RawTrack> parent = CommitGraphPainter::parentTrack(c.child, parents, 0);
    EXPECT_EQ(parent.has_value(), c.continued);
    if (parent) {
      EXPECT_EQ(*parent, parents[1]);
    }
  }
}

// Probes of the history's rows at the centres the geometry gives: lanes at
// 8 and 22, the ring of radius 5 on the row's middle line at 14.
TEST_F(CommitGraphFixture, DrawsLanesForksEndsAndTheCommitRing) {
  struct Probe {
    const char* what;
    double x;
    double y;
    std::optional<int> lane;  // none: the background shows
  };
  struct Case {
    const char* row;
    size_t index;
    std::vector<Probe> probes;
  };
  // The ring is probed 5 away from its centre: at 13 for lane 0 and at 27 for lane 1. For Y the
  // left side, 3, is used because lane 1 comes in from the right.
  const std::vector<Case> cases = {
      {"merge M: first parent straight down, second forks to lane 1",
       0,
       {{"nothing above a branch tip", 8, 3, std::nullopt},
        {"first parent below the ring", 8, 24, 0},
        {"second parent arrives at lane 1", 22, 27, 1},
        {"no lane 1 at the middle line's far side", 36, 14, std::nullopt},
        {"the ring takes the leftmost lane leaving it", 13, 14, 0}}},
      {"F on lane 1 beside the main line",
       1,
       {{"lane 0 at the top", 8, 1, 0},
        {"lane 0 passes the middle", 8, 14, 0},
        {"lane 0 at the bottom", 8, 27, 0},
        {"the ring on lane 1 in its lane's colour", 27, 14, 1}}},
      {"root Y: lane 1 ends in the commit",
       3,
       {{"lane 1 comes in from the top", 22, 1, 1},
        {"nothing leaves a root", 8, 24, std::nullopt},
        {"lane 1 does not go on", 22, 26, std::nullopt},
        {"the ring takes lane 0's colour", 3, 14, 0}}},
  };
  for (const bool dark : {false, true}) {
    const QColor background = SystemColors::color(SystemColor::controlBackground, dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.row) + (dark ? ", dark" : ", light"));
      // The index comes from the table, so it is checked before the row is dereferenced.
      ASSERT_LT(c.index, rows.size());
      const QImage image = paint(*rows[c.index], dark);
      for (const Probe& probe : c.probes) {
        SCOPED_TRACE(probe.what);
        const QColor expected = probe.lane ? CommitGraphPainter::laneColor(*probe.lane, dark) : background;
        const QColor actual = at(image, probe.x, probe.y);
        EXPECT_TRUE(near(actual, expected)) << describe(actual) << " vs " << describe(expected);
      }
      // The ring's inside shows the list's background over every lane.
      const double cx = geometry.xPosition(rows[c.index]->commitIndex());
      EXPECT_TRUE(near(at(image, cx, 14), background)) << describe(at(image, cx, 14));
    }
  }
}

TEST_F(CommitGraphFixture, AnEmphasizedSelectionGetsHalosAndAWhiteRing) {
  // F's row has its ring on lane 1 and lane 0 passing straight by, so the ring and the halo can be
  // probed without one covering the other.
  const CommitRowItem& row = *rows[1];
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor background = SystemColors::color(SystemColor::controlBackground, dark);
    struct Case {
      const char* name;
      CommitGraphSelection selection;
      QColor ringFill;
      QColor besideLane;  // just outside lane 0's stroke (6 to 10)
    };
    // Built just to ask for the halo colour of this appearance; the images are painted with each
    // case's own selection.
    const CommitGraphPainter emphasized(geometry, dark, {true, true});
    const std::vector<Case> cases = {
        {"not selected", {}, background, background},
        {"selected in the focused list", {true, true}, Qt::white, emphasized.haloColor()},
        {"selected without focus",
         {true, false},
         SystemColors::color(SystemColor::unemphasizedSelectedContentBackground, dark),
         background},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QImage image = paint(row, dark, c.selection);
      EXPECT_TRUE(near(at(image, 22, 14), c.ringFill)) << describe(at(image, 22, 14));
      // At line width 4 the halo is 6 wide, covering 5 to 11 around the lane at 8. Pixel 10
      // therefore lies beyond the stroke but wholly within the halo.
      EXPECT_TRUE(near(at(image, 10.5, 4), c.besideLane)) << describe(at(image, 10.5, 4));
      EXPECT_TRUE(near(at(image, 8, 4), CommitGraphPainter::laneColor(0, dark)));
    }
  }
}

TEST(CommitGraphPainter, ARingNoOrdinaryLaneTouchesIsGrey) {
  const CommitGraphGeometry geometry(4.0, 1.0);
  const QRectF bounds(0, 0, kStripWidth, kRowHeight);
  struct Case {
    const char* name;
    QList<RawTrack> children;
    QList<RawTrack> parents;
    bool drawsAnything;
  };
  // The track's fourth value marks it as non-final. Such a track still gets the ring drawn but
  // gives it no colour, so the fallback grey shows.
  const std::vector<Case> cases = {
      {"only a non-final merge leaves the commit", {}, {RawTrack{0, 1, 2, true, {}}}, true},
      {"no tracks draw nothing, not even the ring", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image(kStripWidth, kRowHeight, QImage::Format_ARGB32_Premultiplied);
    // On a transparent image an alpha of 0 proves that nothing was painted at that point.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CommitGraphPainter(geometry, false, {}).paint(painter, c.children, c.parents, 0, bounds, bounds);
    painter.end();
    const QColor ring = image.pixelColor(13, 14);
    if (c.drawsAnything) {
      EXPECT_TRUE(near(ring, CommitGraphPainter::ringFallbackColor())) << describe(ring);
    } else {
      EXPECT_EQ(ring.alpha(), 0);
    }
  }
}

// A lane that keeps its lane is drawn as a line, which must cover the
// pixels the curve through the same points covered: lanes through the row,
// into the middle line and out of it, at the widths graphs of few and many
// lanes get on screens of one and two pixels a point, with and without the
// halo of an emphasized selection.
TEST(CommitGraphPainter, ALaneThatKeepsItsLaneLooksAsItsCurveDid) {
  const QRectF bounds(0, 0, kStripWidth, kRowHeight);
  const double top = bounds.top();
  const double middle = bounds.center().y();
  const double bottom = bounds.bottom();
  struct Piece {
    const char* name;
    QList<RawTrack> children;
    QList<RawTrack> parents;
    double from;  // the y the lane runs from and to
    double to;
  };
  // Lane 0 beside the commit on lane 3, which has no tracks of its own here.
  const std::vector<Piece> pieces = {
      {"through the row", {RawTrack{0, 0, 2, false, {}}}, {RawTrack{0, 0, 2, false, {}}}, top, bottom},
      {"from the top into the middle line", {RawTrack{0, 0, 2, false, {}}}, {}, top, middle},
      {"from the middle line down", {}, {RawTrack{0, 0, 2, false, {}}}, middle, bottom},
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const int lanes : {3, 8, 13}) {
      const double width = CommitGraphGeometry::trackLineWidth(lanes, ratio);
      const CommitGraphGeometry geometry(width, ratio);
      const double x = geometry.xPosition(0);
      for (const CommitGraphSelection selection :
           {CommitGraphSelection{}, CommitGraphSelection{true, true}}) {
        const CommitGraphPainter painter(geometry, false, selection);
        for (const Piece& piece : pieces) {
          SCOPED_TRACE(std::string(piece.name) + ", " + std::to_string(lanes) + " lanes at " +
                       std::to_string(ratio) + (selection.emphasized ? ", emphasized" : ""));
          const auto image = [ratio] {
            // The image is sized in pixels but painted in points: at ratio 2 it has 120 by 56
            // pixels, and the device pixel ratio lets the same coordinates of 60 by 28 be used for
            // both ratios.
            QImage made(int(kStripWidth * ratio), int(kRowHeight * ratio),
                        QImage::Format_ARGB32_Premultiplied);
            made.setDevicePixelRatio(ratio);
            made.fill(Qt::transparent);
            return made;
          };
          QImage drawn = image();
          {
            // The inner block ends the painter before the image's pixels are read.
            QPainter on(&drawn);
            painter.paint(on, piece.children, piece.parents, 3, bounds, bounds);
          }
          // The curve as it was drawn.
          QImage expected = image();
          {
            QPainter on(&expected);
            on.setRenderHint(QPainter::Antialiasing);
            on.setBrush(Qt::NoBrush);
            // Both control points sit halfway between ends that share one x, so the curve is a
            // straight vertical stretch and a plain line can match it.
            const QPointF half(x, (piece.from + piece.to) / 2);
            QPainterPath curve(QPointF(x, piece.from));
            curve.cubicTo(half, half, QPointF(x, piece.to));
            // The halo goes beneath the lane, so it has to be stroked first. It is wider than the
            // lane by the side inset, for instance 4 + 2 = 6.
            if (selection.emphasized) {
              on.setPen(QPen(painter.haloColor(), width + geometry.sideInset(), Qt::SolidLine, Qt::FlatCap,
                             Qt::RoundJoin));
              on.drawPath(curve);
            }
            // Index 2 is the colour of the pieces' tracks. The flat cap makes a half lane stop at
            // the middle line; another cap would reach past it and differ there.
            on.setPen(QPen(CommitGraphPainter::laneColor(2, false), width, Qt::SolidLine, Qt::FlatCap,
                           Qt::RoundJoin));
            on.drawPath(curve);
          }
          // Only the lane's columns: the ring is the painter's own either way.
          const double reach = width + geometry.sideInset();
          const int left = int(std::floor((x - reach) * ratio));
          const int right = int(std::ceil((x + reach) * ratio));
          int differing = 0;
          for (int py = 0; py < drawn.height(); ++py) {
            for (int px = left; px <= right; ++px) {
              const QColor a = drawn.pixelColor(px, py);
              const QColor b = expected.pixelColor(px, py);
              // Alpha is compared separately because near() ignores it, and on a transparent image
              // it carries the coverage of the edges.
              if (!near(a, b, 2) || std::abs(a.alpha() - b.alpha()) > 2) ++differing;
            }
          }
          EXPECT_EQ(differing, 0);
        }
      }
    }
  }
}

TEST(CommitGraphPainter, LeavesOutHalfTracksOutsideTheDirtyRectangle) {
  const CommitGraphGeometry geometry(4.0, 1.0);
  const QRectF bounds(0, 0, kStripWidth, kRowHeight);
  QImage image(kStripWidth, kRowHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Only lane 0 needs redrawing; lane 2's straight track lies outside.
  const QList<RawTrack> children = {RawTrack{0, 0, 0, false, {}}, RawTrack{2, 2, 3, false, {}}};
  // The dirty rectangle ends at x 15, beyond lane 0's stroke from 6 to 10 but short of lane 2's
  // from 34 to 38. No clip is set on the painter here, so an empty pixel at 36 means that the
  // track was skipped, not cut off.
  CommitGraphPainter(geometry, false, {})
      .paint(painter, children, {}, 0, bounds, QRectF(0, 0, 15, kRowHeight));
  painter.end();
  EXPECT_TRUE(near(image.pixelColor(8, 2), CommitGraphPainter::laneColor(0, false)));
  EXPECT_EQ(image.pixelColor(36, 2).alpha(), 0);
}

TEST_F(CommitGraphFixture, TheStripTakesTheWidthOfItsLanesAndDrawsThem) {
  QWidget host;
  // Declared after its parent, so it is destroyed first and the host does not try to delete it as
  // a child.
  CommitTracksStrip strip(&host);
  EXPECT_EQ(strip.sizeHint().width(), 0);
  strip.setCommitRowItem(rows[1]);
  // F's row uses two lanes, and the strip starts at line width 4, hence two lanes of 14 plus the
  // inset of 2. At width 3 a lane takes 11 and there is no inset.
  EXPECT_DOUBLE_EQ(strip.intrinsicWidth(), 14 * 2 + 2);
  strip.setTrackLineWidth(3.0);
  EXPECT_DOUBLE_EQ(strip.intrinsicWidth(), 11 * 2);
  strip.setTrackLineWidth(4.0);
  EXPECT_EQ(strip.sizeHint().width(), 14 * 2 + 2);
  strip.setWidthBound(20);
  EXPECT_EQ(strip.sizeHint().width(), 20) << "lanes beyond the bound are cut off";
  // Lifts the bound again, as a width of 20 would cut off lane 1, which is probed below at 22 from
  // the strip's left edge.
  strip.setWidthBound(kStripWidth);

  // Drawn where its host's layout placed it, in the host's coordinates.
  constexpr int kLeft = 10;
  strip.setGeometry(QRect(kLeft, 0, kStripWidth, kRowHeight));
  QImage image(kLeft + kStripWidth, kRowHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  strip.paint(painter, image.rect());
  painter.end();
  // Pixel 8 is where lane 0 would land if the strip painted from the image's origin instead of
  // from its own place.
  EXPECT_EQ(image.pixelColor(kLeft - 2, 2).alpha(), 0) << "nothing left of the strip's place";
  // Row 2 is above the ring, so both probes meet the lanes themselves: lane 0 passing by and lane
  // 1 coming down into F.
  EXPECT_TRUE(near(image.pixelColor(kLeft + 8, 2), CommitGraphPainter::laneColor(0, false)));
  EXPECT_TRUE(near(image.pixelColor(kLeft + 22, 2), CommitGraphPainter::laneColor(1, false)));
}
