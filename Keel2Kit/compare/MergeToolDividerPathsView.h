#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/compare/SegmentType.h"
#include "Keel2Kit/panes/PaneStyle.h"

#include <QPainterPath>
#include <QPointer>
#include <QSplitterHandle>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

class MergeToolTextViewController;

// The strip between two panes, and the handle that drags the divider: it
// draws a band from each change segment in the left pane to the same
// segment in the right one, and a click on a band selects that segment.
// The bands are measured lazily, at the first paint after they were marked
// invalid (scrolling and layout only mark them). Main thread only.
class MergeToolDividerPathsView : public QSplitterHandle {
  Q_OBJECT

 public:
  // The strip's width in pixels; the split view's handle is as wide.
  static constexpr int kStripWidth = 36;

  struct IndexAndPath {
    std::int64_t index = 0;
    SegmentType type = SegmentType::context;
    QPainterPath path;
  };

  MergeToolDividerPathsView(Qt::Orientation orientation, QSplitter* parent);

  void setPanes(MergeToolTextViewController* lhs, MergeToolTextViewController* rhs);
  void setStyle(const PaneStyle& style);
  void setDrawsPaths(bool draws) { m_drawsPaths = draws; }
  void setBorders(bool left, bool right);
  // Whether a press and drag on the strip moves the divider; a merge's
  // strips only select.
  bool isDragEnabled() const { return m_dragEnabled; }
  void setDragEnabled(bool enabled);
  // In a merge, a band may fade from the plain background on the side the
  // merged segment was not taken from: the start and end colours of that
  // fade for a band, none for the plain fill. `link` is the side of the
  // middle pane the strip lies on; the fade runs from that side.
  using LinkGradient = std::function<std::optional<std::pair<QColor, QColor>>(std::int64_t index, Side link)>;
  void setLinkGradient(LinkGradient gradient, Side link);

  std::int64_t selectedEntryIndex() const { return m_selectedEntryIndex; }
  void setSelectedEntryIndex(std::int64_t index);

  void invalidatePaths();
  void updatePathsIfNeeded();
  const std::vector<IndexAndPath>& paths() const { return m_paths; }

  // A click at `point` (this view's coordinates): selects the first band
  // under it; answers whether one was hit. Only single clicks count.
  bool clickAt(QPointF point, int clickCount);

  QSize sizeHint() const override;

 Q_SIGNALS:
  void selectedEntryIndexDidChange(std::int64_t index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double toLocalY(const MergeToolTextViewController& pane, double documentY) const;
  // Moves the strip with the mouse, snapping it onto equal pane widths.
  void dragTo(QPointF globalPosition);

  // The panes left and right of the strip.
  SideArray<QPointer<MergeToolTextViewController>> m_panes;
  PaneStyle m_style;
  std::vector<IndexAndPath> m_paths;
  std::int64_t m_selectedEntryIndex = 0;
  bool m_arePathsValid = false;
  bool m_drawsPaths = true;
  SideArray<bool> m_drawsBorders{};
  bool m_dragEnabled = true;
  LinkGradient m_linkGradient;
  Side m_link = Side::left;
  // A press is a click until the pointer moves; then it drags the divider.
  bool m_pressIsClick = false;
  QPointF m_pressPoint;
};

}  // namespace vantry
