#pragma once

#include "GitCore/history/RawTrack.h"
#include "GitKit/historyview/graph/CommitGraphGeometry.h"

#include <QColor>
#include <QList>
#include <QRectF>

#include <cstdint>
#include <optional>

class QPainter;

namespace vantry {

// How the row that holds a graph strip is selected. The selection is
// emphasized when the row is selected in the list that has the keyboard focus
// of the active window.
struct CommitGraphSelection {
  bool selected = false;
  bool emphasized = false;

  friend bool operator==(const CommitGraphSelection&, const CommitGraphSelection&) = default;
};

// The graph strip of one history row: the lanes that cross the row, the lanes
// that end or start at its commit, and the ring on the commit. It reads only
// the row's own tracks, so a row paints without looking at any other row.
class CommitGraphPainter {
 public:
  CommitGraphPainter(const CommitGraphGeometry& geometry, bool dark, CommitGraphSelection selection);

  // Colour 0 is the first-parent line's own blue; the pool's colours 1 to 7
  // cycle through the system palette.
  static QColor laneColor(int colourIndex, bool dark);
  // The parent track that carries `child` straight on through the commit's
  // middle line: same colour, starting where the child track arrives.
  static std::optional<RawTrack> parentTrack(const RawTrack& child, const QList<RawTrack>& parentTracks,
                                             std::int16_t commitIndex);

  QColor haloColor() const;
  QColor ringFillColor() const;
  // The ring's stroke when no lane that touches the commit gives it a colour.
  static QColor ringFallbackColor();

  // Paints into `bounds` (the row's strip; its top edge joins the row above)
  // what crosses `dirty`. Nothing without tracks.
  void paint(QPainter& painter, const QList<RawTrack>& childTracks, const QList<RawTrack>& parentTracks,
             std::int16_t commitIndex, const QRectF& bounds, const QRectF& dirty) const;

 private:
  struct Stroke;

  void strokeLanes(QPainter& painter, QList<Stroke>& strokes) const;
  void paintRing(QPainter& painter, const QRectF& ring, std::optional<int> colourIndex) const;

  CommitGraphGeometry m_geometry;
  bool m_dark;
  CommitGraphSelection m_selection;
};

}  // namespace vantry
