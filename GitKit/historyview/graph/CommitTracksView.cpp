/*
 * Draws one row's commit graph as a widget of its own. The setters store what the row and the list
 * hand over; a new item or line width also has the parent's layout ask for sizeHint() again, while
 * a selection only repaints. Painting builds a fresh geometry and painter from this state, so
 * nothing derived from it can go stale.
 */
#include "GitKit/historyview/graph/CommitTracksView.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitKit/document/ChangesetContext.h"
#include "platform/ui/appearance/Appearance.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace vantry {

CommitTracksView::CommitTracksView(QWidget* parent) : QWidget(parent) {
  // The fixed horizontal policy makes sizeHint() the exact width, so a layout neither stretches
  // nor squeezes the lanes.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void CommitTracksView::setTrackLineWidth(double width) {
  // The list sends the same width to many views, so an unchanged one must not cost a layout pass.
  if (width == m_trackLineWidth) return;
  m_trackLineWidth = width;
  updateGeometry();
  update();
}

void CommitTracksView::setCommitRowItem(std::shared_ptr<const CommitRowItem> item) {
  m_commitRowItem = std::move(item);
  updateGeometry();
  update();
}

void CommitTracksView::setSelection(CommitGraphSelection selection) {
  if (selection == m_selection) return;
  m_selection = selection;
  update();
}

std::optional<double> CommitTracksView::devicePixelRatioInWindow() const {
  const QWindow* handle = window()->windowHandle();
  // The native window exists only once the top-level widget has been created; until then the
  // geometry gets no ratio.
  if (!handle || !handle->screen()) return std::nullopt;
  return handle->devicePixelRatio();
}

CommitGraphGeometry CommitTracksView::geometry() const {
  return CommitGraphGeometry(m_trackLineWidth, devicePixelRatioInWindow());
}

double CommitTracksView::intrinsicWidth() const {
  if (!m_commitRowItem) return 0;
  return geometry().intrinsicWidth(m_commitRowItem->childTracks(), m_commitRowItem->parentTracks());
}

QSize CommitTracksView::sizeHint() const {
  // Rounded up so that the last lane is not cut: 20.25 asks for 21. The height stays QWidget's
  // own.
  return {int(std::ceil(intrinsicWidth())), QWidget::sizeHint().height()};
}

bool CommitTracksView::isDark() const { return platform::ui::Appearance::isDark(palette()); }

void CommitTracksView::paintEvent(QPaintEvent* event) {
  if (!m_commitRowItem) return;
  QPainter painter(this);
  const CommitGraphPainter graph(geometry(), isDark(), m_selection);
  // The full rectangle places the lanes, while the event's rectangle only limits what is drawn, so
  // a partial repaint lines up with what is already there.
  graph.paint(painter, m_commitRowItem->childTracks(), m_commitRowItem->parentTracks(),
              m_commitRowItem->commitIndex(), QRectF(rect()), QRectF(event->rect()));
}

void CommitTracksView::updateTrackLineWidth(const ChangesetContext* context,
                                            const QList<CommitTracksView*>& views) {
  const std::shared_ptr<CommitListFacade> commitList = context ? context->commitList() : nullptr;
  const std::optional<int> maxTrackCount =
      commitList ? std::optional<int>(commitList->maxTrackCount()) : std::nullopt;
  for (CommitTracksView* view : views) {
    if (!view) continue;
    view->setTrackLineWidth(
        CommitGraphGeometry::trackLineWidth(maxTrackCount, view->devicePixelRatioInWindow()));
  }
}

}  // namespace vantry
