#pragma once

#include "UtilityKit/controls/Toolbar.h"

class QAction;
class QLabel;
class QToolButton;

namespace vantry {
class ChangeSummaryToolbarItem;
class TrackingSegmentedControl;
}  // namespace vantry

namespace vantry::app {

class ComparisonWindowController;

// The comparison window's toolbar, left to right: the sidebar toggle, the
// add menu (open files, paste), the window's title, the ignore-whitespace
// switch, the change summary, the change navigation and the button that
// starts a merge of the two sides. Its items follow the controller's
// validation. Main thread only.
class ComparisonToolbar : public Toolbar {
  Q_OBJECT

 public:
  static constexpr int kNavigationSegmentWidth = 34;  // px

  explicit ComparisonToolbar(ComparisonWindowController& controller, QWidget* parent = nullptr);

  QAction* sidebarAction() const { return m_sidebar; }
  QToolButton* addButton() const { return m_add; }
  QAction* openAction() const { return m_open; }
  QAction* pasteAction() const { return m_paste; }
  QLabel* titleLabel() const { return m_title; }
  QAction* ignoreWhitespaceAction() const { return m_ignoreWhitespace; }
  ChangeSummaryToolbarItem* changeSummary() const { return m_changeSummary; }
  TrackingSegmentedControl* navigationControl() const { return m_navigation; }
  QAction* mergeAction() const { return m_merge; }

  // Reads the controller's state into the items.
  void validate();

 private:
  void addFlexibleSpace();

  ComparisonWindowController& m_controller;
  QAction* m_sidebar;
  QToolButton* m_add;
  QAction* m_open;
  QAction* m_paste;
  QLabel* m_title;
  QAction* m_ignoreWhitespace;
  ChangeSummaryToolbarItem* m_changeSummary;
  TrackingSegmentedControl* m_navigation;
  QAction* m_merge;
};

}  // namespace vantry::app
