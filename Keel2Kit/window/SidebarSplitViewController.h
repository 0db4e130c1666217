#pragma once

#include "GitKit/historyview/CommitListViewControllerDelegate.h"

#include <QSplitter>

namespace vantry {

class CommitListTabController;
class CommitListViewController;

// The sidebar of a repository window: the tab of the history list, set up
// to pick at most two commits to compare, with dividers that neither show
// nor move. It tells the list when there is nothing to show: no
// repository status, no commit yet, no commit list, or an empty one.
// Main thread only.
class SidebarSplitViewController : public QSplitter, public CommitListViewControllerDelegate {
  Q_OBJECT

 public:
  explicit SidebarSplitViewController(QWidget* parent = nullptr);

  CommitListTabController* commitListTabController() const;
  CommitListViewController* commitListViewController() const;

  // Once the items are in: the list keeps at most two rows selected and
  // asks the sidebar about its empty state.
  void viewDidLoad();
  // Each time the sidebar is about to be shown: the list stops at its
  // ends.
  void viewWillAppear();

  bool isEmpty() const override;
  std::optional<QString> emptyMessage() const override;
  // The sidebar has nothing to do for either.
  void doubleClickedCommit(const QString&) override {}
  void rightClickedCommits(const QList<QString>&, const QPoint&, QWidget*) override {}

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace vantry
