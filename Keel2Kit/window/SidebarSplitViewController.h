#pragma once

#include "GitKit/historyview/list/CommitListViewControllerDelegate.h"

#include <QSize>
#include <QSplitter>

class QMenu;

namespace vantry {

class CommitListTabController;
class CommitListViewController;
class SelectCommitWindow;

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
  // The sidebar has nothing to do for it.
  void doubleClickedCommit(const QString&) override {}
  // Shows the compare menu over the row under the click.
  void rightClickedCommits(const QList<QString>&, const QPoint& globalPosition, QWidget*) override {
    showCompareMenu(globalPosition);
  }

  // Selects only the row at `globalPosition` and pops up the one entry
  // that opens the commit chooser; the menu goes when it closes. Null, and
  // the selection untouched, when no row is there.
  QMenu* showCompareMenu(const QPoint& globalPosition);
  // Opens the commit chooser as a sheet on the sidebar's window, sized to
  // that window; null when the sidebar is in no window of its own.
  SelectCommitWindow* compare();
  // The sheet's size over a window of `windowSize`: 40 pixels narrower
  // and 75 lower.
  static QSize chooserContentSize(QSize windowSize) { return windowSize - QSize(40, 75); }

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace vantry
