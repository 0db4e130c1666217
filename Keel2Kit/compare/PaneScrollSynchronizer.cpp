/*
 * Keeps the panes of a comparison scrolled to matching places. An update picks one driving pane,
 * takes its scroll anchor, lets the followers move to it and has the link strips measured again.
 * The driver is a pane singled out by a press, a key or a reveal, or else follows from the
 * scroller and the text heights. One flag, shared by the update and the levelling, keeps the
 * scrolls made here from starting another update.
 */
#include "Keel2Kit/compare/PaneScrollSynchronizer.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/commands/Modifiers.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vantry {

PaneScrollSynchronizer::PaneScrollSynchronizer(const OneTwoWayTabViewController& tabs) : m_tabs(tabs) {}

std::vector<MergeToolTextViewController*> PaneScrollSynchronizer::panes() const {
  return m_tabs.mergeSplitViewController()->textViewControllers();
}

PaneScrollSynchronizer::ScrollDriver PaneScrollSynchronizer::scrollDriver() const {
  const MergeSplitViewController* split = m_tabs.mergeSplitViewController();
  MergeToolTextViewController* left = split->textViewController(MergePane::left);
  MergeToolTextViewController* middle = split->textViewController(MergePane::middle);
  MergeToolTextViewController* right = split->textViewController(MergePane::right);
  const std::vector<MergeToolTextViewController*> all = panes();
  // Runs before any return, so the insets are brought up to date even for the one-way tab, which
  // has no driver.
  for (MergeToolTextViewController* pane : all) pane->updateContentInsets();
  if (m_tabs.selectedTab() == OneTwoWayTabViewController::oneWay) return {};
  // An override counts only while it is one of the panes listed now. The list leaves out null, so
  // having no override falls through to the rules below.
  if (std::find(all.begin(), all.end(), m_overridingDriver) != all.end()) {
    ScrollDriver drive{m_overridingDriver, {}};
    for (MergeToolTextViewController* pane : all) {
      if (pane != m_overridingDriver) drive.followers.push_back(pane);
    }
    return drive;
  }
  // Dragged without its press seen: the right pane drives the left alone.
  if (right->scroller()->isMouseDown()) return {right, {left}};
  // A merged text that fits its viewport cannot lead: at 400 high in a viewport of 600 it has
  // nothing to scroll. One side then drives the other, and the middle pane is not among the
  // followers.
  if (middle) {
    const MergeToolTextView* view = middle->textView();
    if (view->documentHeight() > view->viewport()->height()) return {middle, {left, right}};
  }
  // The taller text leads, since the shorter one would reach its end first; at equal heights the
  // right pane leads.
  if (left->scrollMetrics().textHeight > right->scrollMetrics().textHeight) return {left, {right}};
  return {right, {left}};
}

double PaneScrollSynchronizer::maximumPaneHeightDifference() const {
  const MergeSplitViewController* split = m_tabs.mergeSplitViewController();
  const double left = split->textViewController(MergePane::left)->scrollMetrics().textHeight;
  const double right = split->textViewController(MergePane::right)->scrollMetrics().textHeight;
  // Two panes and no middle: the difference to an absent middle pane.
  const MergeToolTextViewController* merged = split->textViewController(MergePane::middle);
  const double middle = merged ? merged->scrollMetrics().textHeight : 0;
  // Heights of 900, 1000 and 1300 from left to right give 300; the sides are not compared with
  // each other. Without a middle pane the result is the taller side's height, 1300 for 900 and
  // 1300.
  return std::max(std::abs(middle - left), std::abs(middle - right));
}

void PaneScrollSynchronizer::updateScrollPositions(bool force) {
  // Moving a follower can report a scroll that leads back here; the flag ends that at the first
  // step.
  if (m_isUpdatingScrollPositions) return;
  m_isUpdatingScrollPositions = true;
  // Determined even when Option keeps the panes from following, because it also updates their
  // insets.
  const ScrollDriver drive = scrollDriver();
  // Asking for the keys held is a round trip to the display server: not
  // made where the answer is not needed.
  if (drive.driver && (force || !platform::ui::isOptionHeld(platform::ui::currentModifiers()))) {
    const scrollAnchoring::ScrollAnchor anchor = drive.driver->scrollAnchor();
    const double difference = maximumPaneHeightDifference();
    for (MergeToolTextViewController* follower : drive.followers) follower->follow(anchor, difference);
  }
  // Needed also when no pane followed, as the driver's own scroll has moved the ends of the bands.
  m_tabs.mergeSplitViewController()->invalidateDividerPaths();
  m_isUpdatingScrollPositions = false;
}

void PaneScrollSynchronizer::refreshScrollPositions() {
  // Now, and once more when the resize has been laid out.
  updateScrollPositions(false);
  // With this object as the context, Qt drops the pending call if the synchronizer is destroyed
  // first.
  QTimer::singleShot(0, this, [this] { updateScrollPositions(false); });
}

void PaneScrollSynchronizer::scrollWheel(QWheelEvent* event) {
  const ScrollDriver drive = scrollDriver();
  if (!drive.driver) return;
  drive.driver->scrollView()->driveScrollWheel(event);
}

void PaneScrollSynchronizer::reveal(MergeToolTextView& view, const std::function<void()>& scroll,
                                    std::optional<platform::TextRange> change) {
  const std::vector<MergeToolTextViewController*> all = panes();
  const auto found =
      std::find_if(all.begin(), all.end(), [&view](const auto* pane) { return pane->textView() == &view; });
  MergeToolTextViewController* revealing = found != all.end() ? *found : nullptr;
  // An override that is already set, by a mouse press for example, stays in force and is not
  // cleared at the end; only one set here is undone.
  const bool setsDriver = m_overridingDriver == nullptr && revealing;
  if (setsDriver) m_overridingDriver = revealing;
  scroll();
  // Forced, so that the other panes come along even while Option is held. Levelling comes after
  // it, because it adjusts the positions this call has given the followers.
  updateScrollPositions(true);
  if (change && revealing) level(*revealing, *change);
  if (setsDriver) m_overridingDriver = nullptr;
}

void PaneScrollSynchronizer::level(MergeToolTextViewController& driver, platform::TextRange change) {
  const MergeToolTextView* view = driver.textView();
  const std::int64_t index = segmentIndexAt(view->textStorage()->attributedString(), change.location);
  const std::optional<QRectF> driven = driver.rect(index);
  // Without a rectangle for the segment, the panes stay where the preceding update left them.
  if (!driven) return;
  // The segment's distance from the top of the driver's viewport: at 1200 in the document with a
  // scroll of 1000 it is 200, and the other panes are asked to place the same segment at 200.
  const double viewportY = driven->top() - view->scrollY();
  // The followers' own scrolls would make them follow the anchor again.
  m_isUpdatingScrollPositions = true;
  for (MergeToolTextViewController* pane : panes())
    if (pane != &driver) pane->placeSegment(index, viewportY);
  // Done by hand because the flag has turned away the updates that would otherwise have marked the
  // bands.
  m_tabs.mergeSplitViewController()->invalidateDividerPaths();
  m_isUpdatingScrollPositions = false;
}

// A left press makes its pane the driver until the button is released. A key has no such end here:
// its pane keeps driving until another press or key replaces it or a left release clears it.
void PaneScrollSynchronizer::updateScrollDriver(const QEvent& event, MergeToolTextViewController& pane) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton) m_overridingDriver = &pane;
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton) m_overridingDriver = nullptr;
      break;
    case QEvent::KeyPress:
      // A key scrolls the pane it reaches (typing, paging, moving the
      // caret), read-only or not; the others follow it.
      m_overridingDriver = &pane;
      break;
    default:
      break;
  }
}

}  // namespace vantry
