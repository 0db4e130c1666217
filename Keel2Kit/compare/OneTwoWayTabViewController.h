#pragma once

#include "platform/AttributedString.h"

#include <QStackedWidget>

#include <memory>

namespace vantry {

class MergeSplitViewController;
class MergeToolTextViewController;

// What the compare view shows below its header: the panes side by side,
// a single pane for a file that exists on one side only, or the notice for
// binary content. Main thread only.
class OneTwoWayTabViewController : public QStackedWidget {
  Q_OBJECT

 public:
  enum Tab { multiWay = 0, oneWay = 1, binary = 2 };

  explicit OneTwoWayTabViewController(QWidget* parent = nullptr);
  ~OneTwoWayTabViewController() override;

  MergeSplitViewController* mergeSplitViewController() const { return m_split.get(); }
  MergeToolTextViewController* oneWayTextViewController() const { return m_oneWay.get(); }

  Tab selectedTab() const { return Tab(currentIndex()); }
  void selectTab(Tab tab);
  // Selects the one-way tab, then replaces its pane's whole text with `text`.
  void showSingleText(const platform::AttributedString& text);

 Q_SIGNALS:
  // The layouts that depend on the tab shown are due again.
  void selectedTabChanged(vantry::OneTwoWayTabViewController::Tab tab);

 private:
  std::unique_ptr<MergeSplitViewController> m_split;
  std::unique_ptr<MergeToolTextViewController> m_oneWay;
};

}  // namespace vantry
