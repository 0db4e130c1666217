/*
 * Draws one history row's part of the commit graph: lanes coming in at the top, lanes going out at
 * the bottom, and the commit's ring at mid-height. Painting first turns the tracks into strokes,
 * joining an incoming and an outgoing track where they form one lane, and meanwhile picks the
 * ring's colour. The strokes are then drawn in colour order and the ring last, so its fill covers
 * the lane ends beneath it. In an emphasized row, halos are added around lanes and ring.
 */
#include "GitKit/historyview/graph/CommitGraphPainter.h"

#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// A lane's piece through the row: a line where it keeps its lane (most of
// a wide graph's), which the raster engine strokes at a fraction of the
// cost of the curve it equals, else a curve (the line then unused).
struct CommitGraphPainter::Stroke {
  QLineF line;
  QPainterPath curve;
  int colourIndex;

  static Stroke of(const QPointF& from, const QPointF& c1, const QPointF& c2, const QPointF& to, int colour) {
    // With all four x values equal the curve is a vertical line. Exact comparison works because
    // the same lane gives the same centre each time.
    if (from.x() == c1.x() && from.x() == c2.x() && from.x() == to.x()) return {{from, to}, {}, colour};
    QPainterPath path(from);
    path.cubicTo(c1, c2, to);
    return {{}, path, colour};
  }

  void draw(QPainter& painter) const {
    // An empty path marks the straight form, as a path holding a curve is never empty.
    if (curve.isEmpty()) {
      painter.drawLine(line);
    } else {
      painter.drawPath(curve);
    }
  }
};

namespace {

constexpr std::array<SystemColor, 7> kLanePalette = {
    SystemColor::systemBlue,  SystemColor::systemPurple, SystemColor::systemPink,   SystemColor::systemOrange,
    SystemColor::systemGreen, SystemColor::systemRed,    SystemColor::systemYellow,
};

// Tracks the leftmost lane that ends or starts at the commit; its colour is
// the ring's.
class RingColour {
 public:
  // The lowest key wins and a tie keeps the earlier track. Child tracks are offered first, so at
  // equal lanes a child's colour beats a parent's. Non-final merges never colour the ring.
  void compete(const RawTrack& track, int key) {
    if (track.isNonFinalMerge || key < 0 || key >= m_key) return;
    m_key = key;
    m_colourIndex = track.colourIndex;
  }
  std::optional<int> colourIndex() const { return m_colourIndex; }

 private:
  int m_key = std::numeric_limits<std::int16_t>::max();
  std::optional<int> m_colourIndex;
};

bool strictlyInside(double x, const QRectF& dirty) { return x > dirty.left() && x < dirty.right(); }

}  // namespace

CommitGraphPainter::CommitGraphPainter(const CommitGraphGeometry& geometry, bool dark,
                                       CommitGraphSelection selection)
    : m_geometry(geometry), m_dark(dark), m_selection(selection) {}

QColor CommitGraphPainter::laneColor(int colourIndex, bool dark) {
  if (colourIndex == 0) return QColor::fromRgbF(0.0269f, 0.5793f, 0.8808f);
  // The remainder can be negative in C++, hence the added 7: index 8 gives slot 1 (purple) and -1
  // gives slot 6 (yellow). Index 7 gives slot 0, the system blue, which is not the fixed blue of
  // index 0.
  const int slot = ((colourIndex % 7) + 7) % 7;
  return SystemColors::color(kLanePalette[size_t(slot)], dark);
}

// Finds the outgoing track that continues an incoming one: it must start in the lane where the
// child ends and have the same colour. Tracks that end at the commit are left alone, and so are
// those that keep their lane, whose two halves are drawn separately.
std::optional<RawTrack> CommitGraphPainter::parentTrack(const RawTrack& child,
                                                        const QList<RawTrack>& parentTracks,
                                                        std::int16_t commitIndex) {
  if (child.to == commitIndex || child.from == child.to) return std::nullopt;
  for (const RawTrack& parent : parentTracks)
    if (parent.from == child.to && parent.colourIndex == child.colourIndex) return parent;
  return std::nullopt;
}

QColor CommitGraphPainter::haloColor() const {
  return ColourwayShades::blend(SystemColors::color(SystemColor::controlAccent, m_dark),
                                SystemColors::color(SystemColor::controlBackground, m_dark),
                                m_dark ? 0.625 : 0.8);
}

QColor CommitGraphPainter::ringFillColor() const {
  // Emphasis counts here only when the row is selected as well.
  if (!m_selection.selected) return SystemColors::color(SystemColor::controlBackground, m_dark);
  if (m_selection.emphasized) return Qt::white;
  return SystemColors::color(SystemColor::unemphasizedSelectedContentBackground, m_dark);
}

QColor CommitGraphPainter::ringFallbackColor() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f); }

void CommitGraphPainter::paint(QPainter& painter, const QList<RawTrack>& childTracks,
                               const QList<RawTrack>& parentTracks, std::int16_t commitIndex,
                               const QRectF& bounds, const QRectF& dirty) const {
  if (childTracks.isEmpty() && parentTracks.isEmpty()) return;
  const double top = bounds.top();
  const double middle = bounds.center().y();
  const double bottom = bounds.bottom();
  // Each lane's centre once: a row crosses the same few lanes many times.
  std::array<double, 64> centres;
  // NaN marks a centre not yet computed, as no real position can equal it.
  centres.fill(std::numeric_limits<double>::quiet_NaN());
  auto x = [&](std::int16_t lane) {
    // Lanes outside the table, such as 64 or a negative one, are computed anew at each use.
    if (lane < 0 || size_t(lane) >= centres.size()) return m_geometry.xPosition(lane);
    double& centre = centres[size_t(lane)];
    if (std::isnan(centre)) centre = m_geometry.xPosition(lane);
    return centre;
  };

  QList<Stroke> strokes;
  QList<RawTrack> consumed;
  RingColour ring;
  for (const RawTrack& child : childTracks) {
    // For a child from lane 2 to 1 with a parent from 1 to 0, the curve runs from lane 2 at the
    // top to lane 0 at the bottom. Its control points lie straight below the start and straight
    // above the end, so it meets the neighbouring rows vertically.
    if (const std::optional<RawTrack> parent = parentTrack(child, parentTracks, commitIndex)) {
      // A lane that changes lanes and carries on is one S through the row.
      strokes.append(Stroke::of(QPointF(x(child.from), top), QPointF(x(child.from), middle),
                                QPointF(x(parent->to), middle), QPointF(x(parent->to), bottom),
                                child.colourIndex));
      // Keeps the second loop from drawing this track's lower half again.
      consumed.append(*parent);
      continue;
    }
    if (!strictlyInside(x(child.from), dirty) && !strictlyInside(x(child.to), dirty)) continue;
    if (child.to == commitIndex) ring.compete(child, child.from);
    // Both control points sit below the start at mid-height, so the stroke leaves the top edge
    // vertically and reaches its lane horizontally. If the lane stays the same, all x values agree
    // and a line results.
    strokes.append(Stroke::of(QPointF(x(child.from), top), QPointF(x(child.from), middle),
                              QPointF(x(child.from), middle), QPointF(x(child.to), middle),
                              child.colourIndex));
  }
  for (const RawTrack& parent : parentTracks) {
    if (consumed.contains(parent)) continue;
    if (!strictlyInside(x(parent.from), dirty) && !strictlyInside(x(parent.to), dirty)) continue;
    if (parent.from == commitIndex) ring.compete(parent, parent.to);
    const QPointF from(x(parent.from), middle);
    const QPointF to(x(parent.to), bottom);
    // A non-final merge leaves and arrives vertically, as an S in the lower half. Other tracks
    // leave horizontally at mid-height and bend down into their lane, mirroring the incoming
    // curves.
    if (parent.isNonFinalMerge)
      strokes.append(Stroke::of(from, QPointF(x(parent.from), bottom), QPointF(x(parent.to), middle), to,
                                parent.colourIndex));
    else
      strokes.append(Stroke::of(from, QPointF(x(parent.to), middle), QPointF(x(parent.to), middle), to,
                                parent.colourIndex));
  }

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ringRect = m_geometry.commitCircleRect(commitIndex, bounds);
  if (m_selection.emphasized) {
    // The ring's halo lies beneath the lanes.
    painter.setPen(QPen(haloColor(), m_geometry.ringLineWidth() + m_geometry.sideInset()));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ringRect);
  }
  strokeLanes(painter, strokes);
  paintRing(painter, ringRect, ring.colourIndex());
  painter.restore();
}

// Sorts the caller's list in place; the stable sort keeps strokes of equal colour in the order
// they were added.
void CommitGraphPainter::strokeLanes(QPainter& painter, QList<Stroke>& strokes) const {
  // Grouped by colour, so that where lanes of two colours cross, the higher
  // colour lies on top, always the same way.
  std::stable_sort(strokes.begin(), strokes.end(),
                   [](const Stroke& a, const Stroke& b) { return a.colourIndex < b.colourIndex; });
  const double width = m_geometry.trackLineWidth();
  painter.setBrush(Qt::NoBrush);
  for (const Stroke& stroke : strokes) {
    // Halo and lane are drawn stroke by stroke, so at a crossing the later lane's halo separates
    // it from those below. At width 4 the halo is 4 + 2 = 6 wide, showing one point on either
    // side.
    if (m_selection.emphasized) {
      painter.setPen(
          QPen(haloColor(), width + m_geometry.sideInset(), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
      stroke.draw(painter);
    }
    // Flat caps end the stroke exactly at the row's edge, where the next row's piece takes over.
    painter.setPen(
        QPen(laneColor(stroke.colourIndex, m_dark), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    stroke.draw(painter);
  }
}

void CommitGraphPainter::paintRing(QPainter& painter, const QRectF& ring,
                                   std::optional<int> colourIndex) const {
  // Without a competing track, for instance when only non-final merges touch the commit, the ring
  // is dark grey.
  const QColor stroke = colourIndex ? laneColor(*colourIndex, m_dark) : ringFallbackColor();
  painter.setPen(QPen(stroke, m_geometry.ringLineWidth()));
  painter.setBrush(ringFillColor());
  painter.drawEllipse(ring);
}

}  // namespace vantry
