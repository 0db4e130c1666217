#include "Keel2Kit/window/MainSplitViewController.h"

#include "Keel2Kit/window/InfoTabViewController.h"
#include "platform/UserDefaults.h"

#include <QDataStream>
#include <QIODevice>
#include <QScreen>

#include <algorithm>

namespace vantry {

namespace {

// The kept state: a version, then the widths of the sidebar and of the info
// tabs.
constexpr qint32 kStateVersion = 1;

// The width below which the split does not narrow `item`, as the split
// itself reckons it.
int minimumWidthOf(const QWidget& item) {
  return item.minimumWidth() > 0 ? item.minimumWidth() : std::max(item.minimumSizeHint().width(), 0);
}

int clamped(const MainSplitViewController::ItemWidth& item) {
  return std::clamp(item.wanted, item.minimum, std::max(item.minimum, item.maximum));
}

}  // namespace

QList<int> MainSplitViewController::fit(int room, const ItemWidth& sidebar, int middleMinimum,
                                        const ItemWidth& info) {
  int side = sidebar.shown ? clamped(sidebar) : 0;
  int last = info.shown ? clamped(info) : 0;
  int shortfall = side + middleMinimum + last - room;
  if (shortfall > 0 && info.shown) {
    const int given = std::min(shortfall, last - info.minimum);
    last -= given;
    shortfall -= given;
  }
  if (shortfall > 0 && sidebar.shown) side -= std::min(shortfall, side - sidebar.minimum);
  return {side, std::max(room - side - last, 0), last};
}

int MainSplitViewController::growth(int splitWidth, int neededWidth, const QRect& frame, const QRect& area) {
  if (neededWidth <= splitWidth || area.isEmpty()) return 0;
  return std::min(neededWidth - splitWidth, std::max(area.width() - frame.width(), 0));
}

MainSplitViewController::MainSplitViewController(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("MainSplitView"));
  setMinimumHeight(kMinimumHeight);
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this](int, int divider) { dividerMoved(divider); });
}

void MainSplitViewController::addItem(QWidget* item) {
  addWidget(item);
  // The split lowers each item it takes to the bottom of the stack, and a
  // screen reader walks the items in that order: raised in their order on
  // screen, with the handles above them, which reach over their neighbours.
  for (int index = 0; index < count(); ++index) widget(index)->raise();
  for (int index = 0; index < count(); ++index) handle(index)->raise();
}

void MainSplitViewController::viewDidLoad() {
  if (count() == 0) return;
  // The sidebar and the main tabs keep to their own minimum sizes; only
  // the info tabs give way entirely.
  setCollapsible(0, false);
  const int last = count() - 1;
  QWidget* info = widget(last);
  info->setMinimumWidth(kInfoMinimumWidth);
  info->setMaximumWidth(kInfoMaximumWidth);
  setCollapsible(last, true);
  setStretchFactor(last, 0);
  if (count() > 1) setStretchFactor(1, 1);
  restoreWidths();
  applyWidths();
}

CommitInspectorViewController* MainSplitViewController::commitInspectorViewController() const {
  const auto* info = count() > 0 ? qobject_cast<InfoTabViewController*>(widget(count() - 1)) : nullptr;
  return info ? info->commitInspectorViewController() : nullptr;
}

bool MainSplitViewController::isCollapsedByDrag(int index) const { return m_collapsedByDrag.value(index); }

bool MainSplitViewController::isItemCollapsed(int index) const {
  if (index < 0 || index >= count()) return false;
  return widget(index)->isHidden() || isCollapsedByDrag(index);
}

void MainSplitViewController::setItemCollapsed(int index, bool collapsed) {
  if (index < 0 || index >= count() || collapsed == isItemCollapsed(index)) return;
  m_collapsedByDrag.resize(count());
  m_collapsedByDrag[index] = false;
  widget(index)->setHidden(collapsed);
  // The split shows or hides the item's divider when it next lays out; the
  // divider is where the user reaches for it at once.
  refresh();
  if (!collapsed && index == count() - 1) growWindowForInfo();
  applyWidths();
  saveWidths();
}

void MainSplitViewController::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  applyWidths();
}

void MainSplitViewController::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  applyWidths();
}

MainSplitViewController::ItemWidth MainSplitViewController::itemWidth(int index, int wanted) const {
  const QWidget& item = *widget(index);
  return {!isItemCollapsed(index), wanted, minimumWidthOf(item), item.maximumWidth()};
}

int MainSplitViewController::middleMinimum() const {
  int total = 0;
  for (int i = 1; i < count() - 1; ++i)
    if (!widget(i)->isHidden()) total += minimumWidthOf(*widget(i));
  return total;
}

int MainSplitViewController::handlesWidth() const {
  int shown = 0;
  for (int i = 0; i < count(); ++i) shown += widget(i)->isHidden() ? 0 : 1;
  return handleWidth() * std::max(shown - 1, 0);
}

void MainSplitViewController::applyWidths() {
  // Before the split is laid out its width says nothing of the room.
  if (count() < 3 || !isVisible()) return;
  const int last = count() - 1;
  const QList<int> ends = fit(std::max(width() - handlesWidth(), 0), itemWidth(0, m_sidebarWidth),
                              middleMinimum(), itemWidth(last, m_infoWidth));
  QList<int> widths(count(), 0);
  // A hidden item is not laid out: it is handed the width to come back with.
  widths[0] = widget(0)->isHidden() ? m_sidebarWidth : ends[0];
  widths[last] = widget(last)->isHidden() ? m_infoWidth : ends[2];
  // The items between keep their minimums; the first of them takes the rest.
  int middle = ends[1];
  for (int i = 2; i < last; ++i) {
    widths[i] = widget(i)->isHidden() ? 0 : minimumWidthOf(*widget(i));
    middle -= widths[i];
  }
  widths[1] = std::max(middle, 0);
  if (widths != sizes()) setSizes(widths);
}

void MainSplitViewController::growWindowForInfo() {
  QWidget* top = window();
  if (top == this || !top->isVisible() || count() < 3) return;
  const int last = count() - 1;
  const int needed = (isItemCollapsed(0) ? 0 : clamped(itemWidth(0, m_sidebarWidth))) + middleMinimum() +
                     clamped(itemWidth(last, m_infoWidth)) + handlesWidth();
  const QRect frame = top->frameGeometry();
  const QScreen* screen = top->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const int more = growth(width(), needed, frame, area);
  if (more <= 0) return;
  top->resize(top->width() + more, top->height());
  // A window at the screen's right edge grows to the left.
  if (const int overflow = frame.right() + more - area.right(); overflow > 0)
    top->move(top->x() - overflow, top->y());
}

void MainSplitViewController::dividerMoved(int divider) {
  // Only the end beside the moved divider is the user's choice: the other
  // may be narrowed for want of room.
  const int last = count() - 1;
  const int index = divider == 1 ? 0 : divider == last ? last : -1;
  if (index < 0) return;
  const int width = sizes().value(index);
  m_collapsedByDrag.resize(count());
  m_collapsedByDrag[index] = width == 0;
  if (width > 0) (index == 0 ? m_sidebarWidth : m_infoWidth) = width;
  saveWidths();
}

void MainSplitViewController::restoreWidths() {
  const std::optional<QByteArray> saved = platform::UserDefaults::standard().dataValue(kAutosaveName);
  if (!saved) return;
  QDataStream stream(*saved);
  qint32 version = 0;
  qint32 sidebar = 0;
  qint32 info = 0;
  stream >> version >> sidebar >> info;
  // A state of another version or cut short is not ours to read.
  if (stream.status() != QDataStream::Ok || version != kStateVersion || sidebar <= 0 || info <= 0) return;
  m_sidebarWidth = sidebar;
  m_infoWidth = info;
}

void MainSplitViewController::saveWidths() const {
  QByteArray state;
  QDataStream stream(&state, QIODevice::WriteOnly);
  stream << kStateVersion << qint32(m_sidebarWidth) << qint32(m_infoWidth);
  platform::UserDefaults::standard().setValue(kAutosaveName, state);
}

}  // namespace vantry
