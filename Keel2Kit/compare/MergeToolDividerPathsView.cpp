/*
 * Paints the bands that link the change segments of two panes and turns mouse input on the strip
 * into a selection or a divider move. Replacing the panes or calling invalidatePaths marks the
 * outlines stale; the next paint rebuilds them, and hit testing reads the same outlines. The mouse
 * handlers share the press point and a flag that tells a click from a drag.
 */
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"

#include "Keel2Kit/compare/DividerSnapping.h"
#include "Keel2Kit/model/DividerLinkGeometry.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>

#include <algorithm>

namespace vantry {

namespace {
// The horizontal and vertical travel from the press point, added together, that a click may have;
// exactly 3 still counts as a click.
constexpr double kClickSlop = 3;
}  // namespace

MergeToolDividerPathsView::MergeToolDividerPathsView(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {}

void MergeToolDividerPathsView::setPanes(MergeToolTextViewController* lhs, MergeToolTextViewController* rhs) {
  m_panes[Side::left] = lhs;
  m_panes[Side::right] = rhs;
  invalidatePaths();
}

void MergeToolDividerPathsView::setStyle(const PaneStyle& style) {
  m_style = style;
  // The strip fills all of itself: what lies beneath need not be drawn first.
  setAttribute(Qt::WA_OpaquePaintEvent, m_style.textBackground.alpha() == 255);
  update();
}

void MergeToolDividerPathsView::setBorders(bool left, bool right) { m_drawsBorders = {left, right}; }

void MergeToolDividerPathsView::setDragEnabled(bool enabled) {
  m_dragEnabled = enabled;
  setCursor(enabled ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void MergeToolDividerPathsView::setLinkGradient(LinkGradient gradient, Side link) {
  m_linkGradient = std::move(gradient);
  m_link = link;
  update();
}

void MergeToolDividerPathsView::setSelectedEntryIndex(std::int64_t index) {
  if (index == m_selectedEntryIndex) return;
  m_selectedEntryIndex = index;
  update();
}

// Many calls between two paints cost one rebuild, since update() only schedules a paint and Qt
// merges such requests.
void MergeToolDividerPathsView::invalidatePaths() {
  m_arePathsValid = false;
  update();
}

// The strip and the pane's viewport are different widgets, so the point goes through global
// coordinates. With the content scrolled by 120, a document y of 500 is 380 in the viewport, and
// the mapping then adds the offset between the two widgets.
double MergeToolDividerPathsView::toLocalY(const MergeToolTextViewController& pane, double documentY) const {
  const MergeToolTextView* view = pane.textView();
  const QPointF inViewport(0, documentY - view->contentOffset().y());
  return mapFromGlobal(view->viewport()->mapToGlobal(inViewport)).y();
}

void MergeToolDividerPathsView::updatePathsIfNeeded() {
  if (m_arePathsValid) return;
  // Set before the check for missing panes: a strip without both panes stays empty and is not
  // measured again until the next invalidatePaths. The pointers to the panes turn null by
  // themselves when a controller is destroyed.
  m_arePathsValid = true;
  m_paths.clear();
  for (const QPointer<MergeToolTextViewController>& pane : m_panes)
    if (!pane || !pane->textView()) return;
  const MergeToolTextViewController& lhs = *m_panes[Side::left];
  const MergeToolTextViewController& rhs = *m_panes[Side::right];
  // One range is made from what both panes show and used for both, so that the two lists being
  // paired cover the same segment indices.
  const dividerLinks::SegmentIndexRange range =
      dividerLinks::visibleUnion(lhs.visibleEntryRange(), rhs.visibleEntryRange());
  for (const auto& [l, r] : dividerLinks::pairEntries(lhs.entryExtents(range), rhs.entryExtents(range))) {
    m_paths.push_back({l.index, l.type,
                       dividerLinks::linkOutline(width(), toLocalY(lhs, l.minY), toLocalY(lhs, l.maxY),
                                                 toLocalY(rhs, r.minY), toLocalY(rhs, r.maxY))});
  }
}

// Tests the outlines as they were last built, without measuring again. They are copied in the
// order of m_paths, so the position bandAt answers is also the position in m_paths.
bool MergeToolDividerPathsView::clickAt(QPointF point, int clickCount) {
  if (clickCount != 1) return false;
  std::vector<QPainterPath> outlines;
  for (const IndexAndPath& band : m_paths) outlines.push_back(band.path);
  const std::optional<size_t> hit = dividerLinks::bandAt(outlines, point);
  if (!hit) return false;
  const std::int64_t index = m_paths[*hit].index;
  // The setter emits nothing, so a selection set from outside does not come back as a signal. A
  // click therefore announces itself, even on the band that is already selected.
  setSelectedEntryIndex(index);
  Q_EMIT selectedEntryIndexDidChange(index);
  return true;
}

QSize MergeToolDividerPathsView::sizeHint() const {
  return QSize(MergeToolDividerPathsView::kStripWidth, QSplitterHandle::sizeHint().height());
}

void MergeToolDividerPathsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Comes before the early return because Qt does not erase an opaque widget first. With paths
  // switched off, neither bands nor borders follow.
  painter.fillRect(rect(), m_style.textBackground);
  if (!m_drawsPaths) return;
  updatePathsIfNeeded();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const IndexAndPath& band : m_paths) {
    const PaneShades& shades = m_style.shadesOf(band.type);
    const auto fade = m_linkGradient ? m_linkGradient(band.index, m_link) : std::nullopt;
    if (fade) {
      // From the pane whose text was not taken towards the middle.
      const QRectF box = band.path.boundingRect();
      // Right of the middle pane the fade runs backwards: for a box from x 0 to 36 it starts at 36
      // and ends at 0.
      const bool fromRight = m_link == Side::right;
      QLinearGradient gradient(fromRight ? box.topRight() : box.topLeft(),
                               fromRight ? box.topLeft() : box.topRight());
      gradient.setColorAt(0, fade->first);
      gradient.setColorAt(1, fade->second);
      painter.fillPath(band.path, gradient);
    } else {
      painter.fillPath(band.path, shades.faintFillColor);
    }
    painter.strokePath(band.path,
                       QPen(band.index == m_selectedEntryIndex ? shades.color : shades.fillColor, 1));
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The raster engine hands a blend of more than about a hundred rows to its
  // thread pool, and waking it costs more than a border's pixels: the borders
  // go down in stretches of 64 device rows, each a column of pixels filled.
  const int stretch = std::max(1, int(64 / devicePixelRatioF()));
  // At a pixel ratio of 2 a stretch is 32 logical rows, so a strip 100 high is filled from 0, 32,
  // 64 and 96, the last stretch being clipped at the edge. The lower bound of 1 on the stretch
  // keeps this loop advancing.
  for (int top = 0; (m_drawsBorders[Side::left] || m_drawsBorders[Side::right]) && top <= height();
       top += stretch) {
    if (m_drawsBorders[Side::left]) painter.fillRect(QRect(0, top, 1, stretch), m_style.tertiaryLabel);
    if (m_drawsBorders[Side::right])
      painter.fillRect(QRect(width() - 1, top, 1, stretch), m_style.tertiaryLabel);
  }
}

void MergeToolDividerPathsView::mousePressEvent(QMouseEvent* event) {
  m_pressIsClick = event->button() == Qt::LeftButton;
  // Kept in the strip's own coordinates: it is the origin for the click slop and also the grab
  // offset in dragTo.
  m_pressPoint = event->position();
  QSplitterHandle::mousePressEvent(event);
}

void MergeToolDividerPathsView::mouseMoveEvent(QMouseEvent* event) {
  // Once cleared, the flag stays off until the next press, so moving back to the start does not
  // make a click again. The base handler is not called, as it would move the strip itself, without
  // the snapping.
  if ((event->position() - m_pressPoint).manhattanLength() > kClickSlop) m_pressIsClick = false;
  if (m_dragEnabled && (event->buttons() & Qt::LeftButton)) dragTo(event->globalPosition());
}

void MergeToolDividerPathsView::dragTo(QPointF globalPosition) {
  QSplitter* split = splitter();
  // QSplitter counts a handle with the widget after it, and handle 0 is hidden, so the first strip
  // has index 1 and is passed on as 0.
  const int handle = split->indexOf(this) - 1;
  // Keeps the grabbed point under the pointer: with the pointer at 510 and a press 10 pixels into
  // the strip, the proposed left edge is 500.
  const int proposed = int(split->mapFromGlobal(globalPosition).x() - m_pressPoint.x());
  moveSplitter(
      dividerSnapping::snappedHandlePosition(handle, proposed, split->count(), split->width(), kStripWidth));
}

void MergeToolDividerPathsView::mouseReleaseEvent(QMouseEvent* event) {
  QSplitterHandle::mouseReleaseEvent(event);
  if (m_pressIsClick && event->button() == Qt::LeftButton) clickAt(event->position(), 1);
  // Cleared so that a later release without a left press of its own selects nothing.
  m_pressIsClick = false;
}

}  // namespace vantry
