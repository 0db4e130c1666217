/*
 * Turns a drag of one history row over the main tabs into a new pair of rows to compare. The drag
 * session is looked up on the enclosing window on each call, never stored here, so the acceptance
 * test, the outline and the drop each read its current state. While the drag moves, the half under
 * the pointer is tracked so that the outline repaints when it changes. The drop works out the half
 * afresh, builds the pair and asks the session to select it.
 */
#include "Keel2Kit/window/MainDropView.h"

#include "GitKit/diffview/DropOutlineView.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/list/CommitListDragSessionTracker.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabView.h"

#include <QCursor>

#include <algorithm>

namespace vantry {

namespace {

// Commits and stashes by their time; anything else (none) counts as the
// newest.
std::optional<QDateTime> dateOf(const CommitListDragSession::Item& item) {
  if (item.changeset && item.changeset->isCommitOrStash())
    if (const std::optional<Commit> commit = item.changeset->commit()) return commit->date();
  return std::nullopt;
}

// An undated item is never older: a commit against a row without a date gives true, the reverse
// false, and two undated rows give false both ways.
bool isOlder(const CommitListDragSession::Item& a, const CommitListDragSession::Item& b) {
  const std::optional<QDateTime> first = dateOf(a);
  const std::optional<QDateTime> second = dateOf(b);
  return first && (!second || *first < *second);
}

}  // namespace

MainDropView::MainDropView(QWidget* parent) : DropView(parent) {
  setObjectName(QStringLiteral("MainDropView"));
}

MainTabView* MainDropView::mainTabView() const { return m_mainTabView; }

void MainDropView::setMainTabView(MainTabView* tabView) { m_mainTabView = tabView; }

void MainDropView::setTrackingIsLeft(std::optional<bool> left) {
  // Moves within the same half stop here, so only crossing the split or leaving the view repaints.
  if (left == m_trackingIsLeft) return;
  m_trackingIsLeft = left;
  // The outline's frame is read afresh when it is drawn.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

CommitListDragSessionTracker* MainDropView::tracker() const {
  // As a top-level widget this view would be its own window, so there is no enclosing window to
  // ask.
  return isWindow() ? nullptr : dynamic_cast<CommitListDragSessionTracker*>(window());
}

double MainDropView::splitPosition() const {
  const MainTabView* tabView = m_mainTabView;
  if (!tabView) return rect().left();
  const auto* window = qobject_cast<const Keel2BaseRepoWindow*>(tabView->window());
  // The compare view lies in the tabs beside this view, not above it.
  if (const Keel2ViewController* keel2 = window ? window->keel2ViewController() : nullptr)
    return mapFromGlobal(keel2->mapToGlobal(QPointF(keel2->paneBoundaryX(), 0))).x();
  return mapFromGlobal(tabView->mapToGlobal(QPointF(tabView->rect().width() / 2.0, 0))).x();
}

bool MainDropView::isMouseOnLeft() const {
  if (isWindow()) return false;
  // Reads the live cursor, not the drag's own position, so the answer can change between two calls
  // in the same drag.
  return splitPosition() > mapFromGlobal(QCursor::pos()).x();
}

bool MainDropView::acceptsDrag(const DragInfo&) const {
  const CommitListDragSessionTracker* owner = tracker();
  // The conditional yields a temporary, which the const reference keeps alive to the end of the
  // function.
  const std::optional<CommitListDragSession>& session =
      owner ? owner->commitListDragSession() : std::optional<CommitListDragSession>();
  if (!session || session->draggedItems.size() != 1) return false;
  return std::ranges::find(session->selectedItems, session->draggedItems.front()) ==
         session->selectedItems.end();
}

QRectF MainDropView::outlineFrame() const {
  const QRectF base = DropView::outlineFrame();
  const CommitListDragSessionTracker* owner = tracker();
  // Only a comparison of two rows has sides to replace; otherwise the whole view is outlined.
  if (!owner || !owner->commitListDragSession() || owner->commitListDragSession()->selectedItems.size() != 2)
    return base;
  // With a base from 0 to 1000 and the split at 400, the left outline runs from 0 to 380 and the
  // right one from 420 to 990. The clamp keeps a split outside the view from giving a negative
  // width.
  const double leftWidth = std::clamp(splitPosition(), 0.0, base.width());
  // The insets keep the half clear of the split and of the header above.
  if (isMouseOnLeft())
    return {base.left(), base.top() + kHalfInset, std::max(0.0, leftWidth - kHalfInset),
            std::max(0.0, base.height() - kHalfInset)};
  return {base.left() + leftWidth + kHalfInset, base.top() + kHalfInset,
          std::max(0.0, base.width() - leftWidth - 1.5 * kHalfInset),
          std::max(0.0, base.height() - kHalfInset)};
}

bool MainDropView::draggingUpdated(const DragInfo& info) {
  setTrackingIsLeft(isMouseOnLeft());
  return DropView::draggingUpdated(info);
}

void MainDropView::draggingExited() {
  setTrackingIsLeft(std::nullopt);
  DropView::draggingExited();
}

std::optional<std::vector<CommitListDragSession::Item>> MainDropView::droppedPair(
    const CommitListDragSession& session, const std::vector<Changeset>& selectedChangesets, bool onLeft) {
  if (session.draggedItems.empty()) return std::nullopt;
  const CommitListDragSession::Item& dropped = session.draggedItems.front();
  if (session.selectedItems.size() == 1) {
    std::vector<CommitListDragSession::Item> pair{session.selectedItems.front(), dropped};
    // Older first; on a tie the selected row stays first.
    if (isOlder(pair[1], pair[0])) std::swap(pair[0], pair[1]);
    return pair;
  }
  // Put in the order of the window's selection, so that index 0 is the left side and index 1 the
  // right. A left drop therefore keeps index 1, a right drop index 0, and dates play no part.
  const std::vector<CommitListDragSession::Item> ordered =
      CommitListDragSession::items(selectedChangesets, session.selectedItems);
  // A side to keep that the selection lacks leaves the selection alone.
  if (onLeft) {
    if (ordered.size() < 2) return std::nullopt;
    return std::vector{dropped, ordered[1]};
  }
  if (ordered.empty()) return std::nullopt;
  return std::vector{ordered[0], dropped};
}

bool MainDropView::performDragOperation(const DragInfo& info) {
  DropView::performDragOperation(info);
  setTrackingIsLeft(std::nullopt);
  const CommitListDragSessionTracker* owner = tracker();
  if (!owner || !owner->commitListDragSession()) return false;
  // A copy, so that the pair and the selection rest on one state even if the tracker's session
  // changes meanwhile.
  const CommitListDragSession session = *owner->commitListDragSession();
  const ChangesetContext* context = changesetContext(this);
  const std::optional<std::vector<CommitListDragSession::Item>> pair = droppedPair(
      session, context ? context->selectedChangesets() : std::vector<Changeset>(), isMouseOnLeft());
  if (!pair) return false;
  session.select(*pair);
  return true;
}

}  // namespace vantry
