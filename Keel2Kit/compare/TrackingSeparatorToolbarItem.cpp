/*
 * Sizes a toolbar widget so that its hairline lines up with a splitter's divider. Event filters on
 * the splitter, the items beside the divider and the toolbar ask for a deferred track(), while a
 * dragged divider calls it directly. track() sets the position from dividerX() against the room
 * that neighbours() says the other items need, then stores a width and the end that carries the
 * hairline. The widget never resizes itself: sizeHint() reports the stored width and the toolbar's
 * layout applies it.
 */
#include "Keel2Kit/compare/TrackingSeparatorToolbarItem.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace vantry {

namespace {

// Expanding and MinimumExpanding carry ExpandFlag; Preferred, which may grow too, does not and
// counts as fixed.
bool isFlexible(const QWidget& widget) {
  return widget.sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
}

}  // namespace

TrackingSeparatorToolbarItem::TrackingSeparatorToolbarItem(QSplitter* splitView, int dividerIndex,
                                                           QWidget* parent)
    : QWidget(parent), m_splitView(splitView), m_dividerIndex(dividerIndex) {
  // Fixed makes the layout take sizeHint() as the exact width, which track() relies on.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  if (!splitView) return;
  watch(splitView);
  // Collapsing or expanding an item moves the divider without resizing the
  // split.
  for (const int index : {dividerIndex, dividerIndex + 1})
    if (QWidget* item = splitView->widget(index)) watch(item);
  connect(splitView, &QSplitter::splitterMoved, this, &TrackingSeparatorToolbarItem::track);
}

void TrackingSeparatorToolbarItem::watch(QObject* object) { object->installEventFilter(this); }

std::optional<int> TrackingSeparatorToolbarItem::dividerX() const {
  const QSplitter* split = m_splitView;
  const QWidget* place = parentWidget();
  // A divider needs an item on both sides, so a split of two items has only divider 0.
  if (!split || !place || m_dividerIndex < 0 || m_dividerIndex + 1 >= split->count()) return std::nullopt;
  const QWidget* before = split->widget(m_dividerIndex);
  const QWidget* after = split->widget(m_dividerIndex + 1);
  int x = 0;
  // isHidden() is true only for an item hidden itself, not for one whose window is yet to be
  // shown.
  if (before->isHidden()) {
    x = 0;
  } else if (after->isHidden()) {
    x = split->width();
  } else {
    // QSplitter's handle i lies before widget i, hence the + 1. A handle at x 200 that is 5 wide
    // gives 202.
    const QSplitterHandle* handle = split->handle(m_dividerIndex + 1);
    x = handle->x() + handle->width() / 2;
  }
  // Both live in one window; the split's own x runs from its left edge.
  return place->mapFromGlobal(split->mapToGlobal(QPoint(x, 0))).x();
}

TrackingSeparatorToolbarItem::Neighbours TrackingSeparatorToolbarItem::neighbours() const {
  Neighbours room;
  const auto* toolbar = qobject_cast<const QToolBar*>(parentWidget());
  if (!toolbar || !toolbar->layout()) return room;
  const QLayout& layout = *toolbar->layout();
  const int spacing = layout.spacing();
  room.before = layout.contentsMargins().left();
  room.after = layout.contentsMargins().right();
  bool after = false;
  for (QAction* action : toolbar->actions()) {
    const QWidget* widget = toolbar->widgetForAction(action);
    if (widget == this) {
      after = true;
      continue;
    }
    if (!widget || !action->isVisible()) continue;
    // A flexible item can shrink away, so only its spacing counts. Another separator counts with
    // its current width, through its sizeHint().
    const int need = isFlexible(*widget) ? 0 : widget->sizeHint().width();
    if (after) {
      room.after += spacing + need;
      continue;
    }
    // With a left margin of 4 and spacing of 6, one 30 px button makes this 40.
    room.before += need + spacing;
    // Another separator begins a new section.
    if (qobject_cast<const TrackingSeparatorToolbarItem*>(widget))
      room.flexibleBefore = false;
    else if (isFlexible(*widget))
      room.flexibleBefore = true;
  }
  return room;
}

void TrackingSeparatorToolbarItem::track() {
  const std::optional<int> divider = dividerX();
  const Neighbours room = neighbours();
  const int toolbarWidth = parentWidget() ? parentWidget()->width() : 0;
  // Never below the minimum, so that the clamp further down gets a valid range even in a crowded
  // toolbar.
  const int most = std::max(kMinimumWidth, toolbarWidth - room.before - room.after);
  int width = kMinimumWidth;
  const bool hairlineAtEnd = !room.flexibleBefore;
  // In a toolbar 800 wide with the divider at 300, an item at x 120 becomes 180 wide. After a
  // flexible space, with 100 needed behind it, it becomes 800 - 100 - 300 = 400 and so begins at
  // 300.
  if (divider) {
    // Widening from its place needs nothing before it to give way; after a
    // flexible space its own place is that space's to set, so it widens
    // from the divider instead.
    width = hairlineAtEnd ? *divider - x() : toolbarWidth - room.after - *divider;
    // A divider left of the item would give a negative width; one too far right would push other
    // items out.
    width = std::clamp(width, kMinimumWidth, most);
  }
  // This ends the cycle: updateGeometry() makes the toolbar lay out, its events schedule another
  // track(), and that one finds nothing new.
  if (width == m_width && hairlineAtEnd == m_hairlineAtEnd) return;
  m_width = width;
  m_hairlineAtEnd = hairlineAtEnd;
  updateGeometry();
  update();
}

void TrackingSeparatorToolbarItem::scheduleTrack() {
  if (m_trackScheduled) return;
  m_trackScheduled = true;
  // The split places its handles, and the toolbar its items, after the
  // event that moves them.
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so that events caused by track() can schedule the next run.
    m_trackScheduled = false;
    track();
  });
}

bool TrackingSeparatorToolbarItem::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // The former parent's events would otherwise keep scheduling work here.
    if (m_watchedToolbar) m_watchedToolbar->removeEventFilter(this);
    m_watchedToolbar = parentWidget();
    if (m_watchedToolbar) watch(m_watchedToolbar);
    scheduleTrack();
  }
  return QWidget::event(event);
}

bool TrackingSeparatorToolbarItem::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
      scheduleTrack();
      break;
    default:
      break;
  }
  // The base filter returns false, so the watched object still receives its event.
  return QWidget::eventFilter(watched, event);
}

void TrackingSeparatorToolbarItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor line = platform::ui::SystemColors::color(platform::ui::SystemColor::separator,
                                                        platform::ui::Appearance::isDark(palette()));
  painter.fillRect(QRect(hairlineX(), 0, kMinimumWidth, height()), line);
}

}  // namespace vantry
