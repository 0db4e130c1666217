#pragma once

#include "platform/AttributedString.h"

#include <QStackedWidget>

namespace vantry {

class MergeSplitViewController;
class MergeToolTextViewController;

// What the compare view shows below its header: the panes side by side,
// a single pane for a file that exists on one side only, or the notice for
// binary content. The controllers go with the views they are children
// of. Main thread only.
class OneTwoWayTabViewController : public QStackedWidget {
  Q_OBJECT

 public:
  enum Tab { multiWay = 0, oneWay = 1, binary = 2 };

  explicit OneTwoWayTabViewController(QWidget* parent = nullptr);

  MergeSplitViewController* mergeSplitViewController() const { return m_split; }
  MergeToolTextViewController* oneWayTextViewController() const { return m_oneWay; }

  Tab selectedTab() const { return Tab(currentIndex()); }
  void selectTab(Tab tab);
  // Selects the one-way tab, then replaces its pane's whole text with `text`.
  void showSingleText(const platform::AttributedString& text);

 Q_SIGNALS:
  // The layouts that depend on the tab shown are due again.
  void selectedTabChanged(vantry::OneTwoWayTabViewController::Tab tab);

 private:
  MergeSplitViewController* m_split;
  MergeToolTextViewController* m_oneWay;
};

}  // namespace vantry
