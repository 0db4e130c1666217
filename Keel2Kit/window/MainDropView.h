#pragma once

#include "GitKit/diffview/DropView.h"
#include "GitKit/historyview/list/CommitListDragSession.h"

#include <QPointer>

#include <optional>

namespace vantry {

class CommitListDragSessionTracker;
class MainTabView;

// The transparent drop target over a repository window's main tabs. It
// takes one kind of drag only: a single row of the window's own history
// list that is not selected. With one row selected, the drop compares that
// row with the dropped one, the older commit first; while two are compared,
// a drop on the left half replaces the left side of the comparison and one
// on the right half the right side, and the outline covers only the half
// under the pointer. The halves meet at the boundary between the compare
// panes. Main thread only.
class MainDropView : public DropView {
  Q_OBJECT

 public:
  // The outline of a half keeps off the frame's edges by this much (px).
  static constexpr double kHalfInset = 20;

  explicit MainDropView(QWidget* parent = nullptr);

  // The tab view that made it, held weakly; none for a view made otherwise.
  MainTabView* mainTabView() const;
  void setMainTabView(MainTabView* tabView);

  // Which half the pointer was over at the last drag update; none while no
  // drag is over the view. A change repaints the outline.
  std::optional<bool> trackingIsLeft() const { return m_trackingIsLeft; }
  void setTrackingIsLeft(std::optional<bool> left);

  // Where the halves meet, in this view's coordinates: the boundary of the
  // window's compare panes, else the tab view's middle, else this view's
  // left edge.
  double splitPosition() const;
  // Whether the pointer is left of the split position (on it counts as
  // right); false outside a window.
  bool isMouseOnLeft() const;

  // The one pair of rows a drop asks the history list to select, in order,
  // for `session`; none when the drop leaves the selection alone.
  // `selectedChangesets` are the window's, in selection order.
  static std::optional<std::vector<CommitListDragSession::Item>> droppedPair(
      const CommitListDragSession& session, const std::vector<Changeset>& selectedChangesets, bool onLeft);

  std::vector<DiffDragSourceType> acceptedDragSourceTypes() const override { return {}; }
  // Only the window's drag session counts, not what the drag carries.
  bool acceptsDrag(const DragInfo& info) const override;
  QRectF outlineFrame() const override;

  bool draggingUpdated(const DragInfo& info) override;
  void draggingExited() override;
  bool performDragOperation(const DragInfo& info) override;

 private:
  CommitListDragSessionTracker* tracker() const;

  QPointer<MainTabView> m_mainTabView;
  std::optional<bool> m_trackingIsLeft;
};

}  // namespace vantry
