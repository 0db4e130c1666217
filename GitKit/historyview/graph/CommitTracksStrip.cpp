/*
 * Draws one row's commit graph as a layout item inside a host widget. Changes that can alter the
 * width go through changed(), so the host's layout asks for sizeHint() again and hands back a
 * rectangle, which paint() later draws into. A new selection leaves the width alone and repaints
 * that rectangle only.
 */
#include "GitKit/historyview/graph/CommitTracksStrip.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitKit/document/ChangesetContext.h"
#include "platform/ui/appearance/Appearance.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vantry {

CommitTracksStrip::CommitTracksStrip(QWidget* host) : m_host(host) {}

void CommitTracksStrip::changed() {
  // A host without a layout is only repainted.
  if (QLayout* layout = m_host->layout()) layout->invalidate();
  // What the layout places after the strip moves with its width.
  m_host->update();
}

void CommitTracksStrip::setTrackLineWidth(double width) {
  if (width == m_trackLineWidth) return;
  m_trackLineWidth = width;
  changed();
}

void CommitTracksStrip::setCommitRowItem(std::shared_ptr<const CommitRowItem> item) {
  // Taken without a comparison, so even the same item again causes a new layout pass.
  m_commitRowItem = std::move(item);
  changed();
}

void CommitTracksStrip::setSelection(CommitGraphSelection selection) {
  if (selection == m_selection) return;
  m_selection = selection;
  // The rectangle is in the host's coordinates, so the rest of the row is not repainted.
  m_host->update(m_rect);
}

void CommitTracksStrip::setWidthBound(int bound) {
  if (bound == m_widthBound) return;
  m_widthBound = bound;
  changed();
}

std::optional<double> CommitTracksStrip::devicePixelRatioInWindow() const {
  const QWindow* handle = m_host->window()->windowHandle();
  // Without a native window or a screen there is no ratio to snap to, and the geometry is built
  // without one.
  if (!handle || !handle->screen()) return std::nullopt;
  return handle->devicePixelRatio();
}

CommitGraphGeometry CommitTracksStrip::graphGeometry() const {
  return CommitGraphGeometry(m_trackLineWidth, devicePixelRatioInWindow());
}

double CommitTracksStrip::intrinsicWidth() const {
  if (!m_commitRowItem) return 0;
  return graphGeometry().intrinsicWidth(m_commitRowItem->childTracks(), m_commitRowItem->parentTracks());
}

QSize CommitTracksStrip::sizeHint() const {
  // Rounded up so that a fractional width keeps its last column: 20.25 gives 21, or 18 under a
  // bound of 18. The height of 0 asks for none.
  return {std::min(int(std::ceil(intrinsicWidth())), m_widthBound), 0};
}

void CommitTracksStrip::paint(QPainter& painter, const QRect& dirty) const {
  if (!m_commitRowItem || !dirty.intersects(m_rect)) return;
  painter.save();
  // The clip has to come before the translation, as m_rect is in host coordinates. It also cuts
  // off lanes wider than the bound.
  painter.setClipRect(m_rect);
  painter.translate(m_rect.topLeft());
  const CommitGraphPainter graph(graphGeometry(), platform::ui::Appearance::isDark(m_host->palette()),
                                 m_selection);
  const QRectF bounds(QPointF(0, 0), QSizeF(m_rect.size()));
  // The dirty area moves into strip coordinates too: with the strip at (10, 40) and 20 wide, a
  // dirty top left of (0, 50) becomes (0, 10).
  graph.paint(painter, m_commitRowItem->childTracks(), m_commitRowItem->parentTracks(),
              m_commitRowItem->commitIndex(), bounds,
              QRectF(dirty.intersected(m_rect).translated(-m_rect.topLeft())));
  painter.restore();
}

void CommitTracksStrip::updateTrackLineWidth(const ChangesetContext* context,
                                             const QList<CommitTracksStrip*>& strips) {
  const std::shared_ptr<CommitListFacade> commitList = context ? context->commitList() : nullptr;
  const std::optional<int> maxTrackCount =
      commitList ? std::optional<int>(commitList->maxTrackCount()) : std::nullopt;
  for (CommitTracksStrip* strip : strips) {
    if (!strip) continue;
    // The track count is shared, but the ratio is asked of each strip.
    strip->setTrackLineWidth(
        CommitGraphGeometry::trackLineWidth(maxTrackCount, strip->devicePixelRatioInWindow()));
  }
}

}  // namespace vantry
