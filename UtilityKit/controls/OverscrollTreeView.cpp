/*
 * Extends the vertical scroll bar's maximum each time the tree view recomputes its geometry.
 */
#include "UtilityKit/controls/OverscrollTreeView.h"

#include <QScrollBar>

#include <cmath>

namespace vantry {

OverscrollTreeView::OverscrollTreeView(QWidget* parent) : QTreeView(parent) {
  // updateGeometries adds pixels to the bar's maximum, so the bar must not count in rows.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void OverscrollTreeView::setOverscrollEnabled(bool enabled) {
  m_overscrollEnabled = enabled;
  updateGeometries();
}

double OverscrollTreeView::documentHeight(double contentHeight, double boundsHeight, bool overscrollEnabled) {
  if (!overscrollEnabled || boundsHeight >= contentHeight) return contentHeight;
  return contentHeight + std::round(boundsHeight / 2);
}

void OverscrollTreeView::updateGeometries() {
  // The base class first resets the maximum from the content, so the extra does not pile up.
  // Content 1000 in a viewport of 301 becomes 1151, a maximum of 850.
  QTreeView::updateGeometries();
  QScrollBar* bar = verticalScrollBar();
  const double bounds = viewport()->height();
  const double content = bar->maximum() + bounds;
  bar->setMaximum(int(documentHeight(content, bounds, m_overscrollEnabled) - bounds));
}

}  // namespace vantry
