#pragma once

#include "GitKit/document/TabViewController.h"
#include "platform/Subscription.h"

#include <optional>

namespace vantry {

class CommitListViewController;

// The sidebar's tab of the history list: the list, or its empty message
// in its place while it has nothing to show, decided again each time the
// window's commit list changes. It also pairs a single selected row with
// its neighbour for a comparison. Main thread only.
class CommitListTabController : public TabViewController {
  Q_OBJECT

 public:
  explicit CommitListTabController(QWidget* parent = nullptr);
  ~CommitListTabController() override;

  CommitListViewController* commitListViewController() const { return m_commitList; }

  // Each time the tab is about to be shown: the list's drags go to the
  // window, and the tab follows the window's commit list.
  void viewWillAppear() override;

  // Turns one selected row (or none) into a pair to compare: the selected
  // commit and its parent when the list shows the parent, else the row
  // below it (above it for the last row); rows 0 and 1 without a
  // selection. Two selected rows or changesets are left as they are.
  void compareTwoChangesets();

 private:
  // The row the selected commit's parent is shown in, when the graph
  // links the commit to others and the parent is listed.
  std::optional<int> parentRow() const;

  CommitListViewController* m_commitList;
  std::optional<platform::Subscription> m_uiUpdater;
};

}  // namespace vantry
