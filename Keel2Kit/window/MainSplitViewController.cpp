#include "Keel2Kit/window/MainSplitViewController.h"

#include "Keel2Kit/window/InfoTabViewController.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace vantry {

MainSplitViewController::MainSplitViewController(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("MainSplitView"));
  setMinimumHeight(kMinimumHeight);
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, &MainSplitViewController::saveDividers);
}

void MainSplitViewController::addItem(QWidget* item) { addWidget(item); }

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
  if (const std::optional<QByteArray> saved = platform::UserDefaults::standard().dataValue(kAutosaveName))
    restoreState(*saved);
}

CommitInspectorViewController* MainSplitViewController::commitInspectorViewController() const {
  const auto* info = count() > 0 ? qobject_cast<InfoTabViewController*>(widget(count() - 1)) : nullptr;
  return info ? info->commitInspectorViewController() : nullptr;
}

bool MainSplitViewController::isItemCollapsed(int index) const {
  if (index < 0 || index >= count()) return false;
  if (widget(index)->isHidden()) return true;
  // A divider dragged to the edge collapses the item without hiding it.
  return isVisible() && sizes().value(index) == 0;
}

void MainSplitViewController::setItemCollapsed(int index, bool collapsed) {
  if (index < 0 || index >= count() || collapsed == isItemCollapsed(index)) return;
  QWidget* item = widget(index);
  if (collapsed) {
    m_sizesBeforeCollapse = sizes();
    item->hide();
  } else {
    item->show();
    if (m_sizesBeforeCollapse.size() == count() && m_sizesBeforeCollapse.value(index) > 0) {
      setSizes(m_sizesBeforeCollapse);
    } else if (isVisible()) {
      QList<int> widths = sizes();
      const int wanted = std::clamp(item->sizeHint().width(), kInfoMinimumWidth, kInfoMaximumWidth);
      const int widest = int(std::max_element(widths.begin(), widths.end()) - widths.begin());
      widths[widest] = std::max(0, widths[widest] - wanted);
      widths[index] = wanted;
      setSizes(widths);
    }
  }
  saveDividers();
}

void MainSplitViewController::saveDividers() {
  platform::UserDefaults::standard().setValue(kAutosaveName, saveState());
}

}  // namespace vantry
