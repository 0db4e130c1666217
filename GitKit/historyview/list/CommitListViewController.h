#pragma once

#include "GitCore/git/Changeset.h"
#include "GitCore/repository/SelectedSourceItem.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "platform/Subscription.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

namespace platform {
template <class T>
class Throttle;
}

namespace vantry {

class ChangesetContext;
class CommitListDragSessionTracker;
class CommitListFacade;
class CommitListHeaderDelegate;
class CommitListModel;
class CommitListRows;
class CommitListViewControllerDelegate;
class RepositoryController;

// Shows a history as a one-column table and keeps the table and its
// window's selection in step: a table selection becomes the window's
// selected changesets (oldest first, the work tree last), and a change of
// those selects the rows on screen that show them. Reads the commit list of
// the window's changeset context as it grows, never owning it. The owners
// set the delegates and the two-selection limit after creating it and keep
// the delegates alive while they are set. Main thread.
class CommitListViewController : public QObject, public CommitListTableView::Source {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kRefreshThrottle{200};

  explicit CommitListViewController(QObject* parent = nullptr);
  ~CommitListViewController() override;

  CommitListViewControllerDelegate* delegate() const { return m_delegate; }
  void setDelegate(CommitListViewControllerDelegate* delegate) { m_delegate = delegate; }
  CommitListHeaderDelegate* headerDelegate() const { return m_headerDelegate; }
  void setHeaderDelegate(CommitListHeaderDelegate* headerDelegate);
  CommitListDragSessionTracker* dragSessionDelegate() const { return m_dragSessionDelegate; }
  void setDragSessionDelegate(CommitListDragSessionTracker* tracker) { m_dragSessionDelegate = tracker; }
  // When set, a selection keeps at most its two topmost rows.
  bool limitsToTwoSelections() const { return m_limitsToTwoSelections; }
  void setLimitsToTwoSelections(bool limits) { m_limitsToTwoSelections = limits; }

  // The root view, made on first call; its parent owns it once given one.
  QWidget* view();
  bool isViewLoaded() const { return m_view != nullptr; }
  // None before the view is loaded.
  CommitListTableView* tableView() const { return m_tableView; }
  CommitListModel* model() const { return m_model; }

  // The context of the view's window; none before the view is in one.
  ChangesetContext* changesetContext() const;
  std::shared_ptr<RepositoryController> repositoryController() const;

  // Called when the view is shown (the view's own show event runs both).
  void viewWillAppear();
  void viewDidAppear();

  bool isEmpty() const;
  std::optional<QString> emptyMessage() const;

  // Reloads the rows from the commit list; the selection follows its
  // changesets (Follow, below).
  void reload(bool scrollToTop);
  void refreshAndScrollToTop() { reload(true); }
  // Fills the rows on screen again; selection and scroll position stay.
  void reloadVisibleRows();

  std::optional<Changeset> changeset(int row) const;
  // What a user's selection does: the rows become the table's selection
  // (rows that cannot be selected are dropped) and the window's.
  void selectRows(const QList<int>& rows);
  // Pushes the table's selection into the context.
  void selectionDidChange();
  // Selects the rows on screen whose changesets `changesets` holds and
  // deselects the other rows on screen; rows off screen stay as they are.
  // While a follow waits for its rows, it follows `changesets` instead.
  void applyContextSelection(const std::vector<Changeset>& changesets);
  // The changeset a row shows: its header's, else its commit's.
  std::optional<Changeset> shownChangeset(int row, const CommitListRows& rules) const;
  // The proposed rows a selection keeps: no spinner row, at most two when
  // limited.
  QList<int> selectableRows(QList<int> proposed) const;
  // End: the last row of the whole list is selected and shown, once the
  // list holds it; until a history's walk has ended, the view keeps the
  // last rows walked so far in sight. A history walked anew meanwhile is
  // followed to its new end; a choice of rows, or of another source, stops
  // the way there.
  void moveToEnd() override { goToEnd(true); }
  // The scroll bar taken to its bottom: the same way, without selecting.
  void scrollToEnd() override { goToEnd(false); }
  bool isGoingToEnd() const { return m_goingToEnd.has_value(); }
  // Whether the spinner row shows a search still running.
  bool isSpinnerBusy() const;
  // The line width of every strip, for the widest graph of the list.
  void updateTrackLineWidth();
  // Re-sends the selection after an interrupting animation, for commits.
  void didFinishSwipe();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // CommitListTableView::Source: how the table fills, drags and reports its
  // rows.
  QWidget* viewForRow(int row, CommitCellView* reusable) override;
  void didAddRowView(QWidget* view, int row) override;
  std::optional<QString> pasteboardString(int row) const override;
  void dragWillBegin(const QList<int>& rows) override;
  void dragDidEnd() override;
  void rightClicked(const QList<int>& rows, const QPoint& globalPosition, QWidget* anchor) override;
  void doubleClicked(int row) override;

 private:
  void followCommitList();
  // Follow: a reset of the rows (a reload, a header row that comes or
  // goes, a history walked anew) clears the table's selection. The
  // context's selected changesets are then selected again wherever their
  // rows are now, once all of them show or no more rows can bring them.
  // Those that left the list leave the selection; when none is left, the
  // selected row numbers that still exist stay selected instead, and the
  // context follows what they show.
  struct FollowedSelection {
    std::vector<Changeset> changesets;
    QList<int> rows;
  };
  void rowsWillReset();
  void followSelection();
  void followChosenChangesets();

  void loadView();
  void tableSelectionChanged();
  void goToEnd(bool selectsLastRow);
  // Whether the source chosen now is another than the one whose end is
  // gone to: its list's end was not asked for.
  bool choseAnotherSource() const;
  void continueToEnd();
  void updateSpinner();
  std::optional<QString> shaOfRow(int row) const;
  // The commit rows on screen whose views show another commit than the
  // list now holds at their row; the other views are filled already.
  QList<int> rowsShowingOtherCommits() const;
  QWidget* spinnerView();

  CommitListViewControllerDelegate* m_delegate = nullptr;
  CommitListHeaderDelegate* m_headerDelegate = nullptr;
  CommitListDragSessionTracker* m_dragSessionDelegate = nullptr;
  bool m_limitsToTwoSelections = false;
  QPointer<QWidget> m_view;
  CommitListTableView* m_tableView = nullptr;
  // The line width the strips were last all given.
  std::optional<double> m_trackLineWidth;
  CommitListModel* m_model;
  QWidget* m_spinner = nullptr;
  QProgressBar* m_spinnerBar = nullptr;
  // Where the bar was, why a failed search found nothing.
  QLabel* m_spinnerFailure = nullptr;
  struct GoingToEnd {
    bool selectsLastRow = false;
    // The source whose list it goes through.
    std::optional<SelectedSourceItem> source;
  };
  std::optional<GoingToEnd> m_goingToEnd;
  bool m_keepsEndInSight = false;
  bool m_correctingSelection = false;
  bool m_restoringSelection = false;
  std::optional<FollowedSelection> m_followed;

  std::unique_ptr<platform::Throttle<int>> m_refreshThrottle;
  std::vector<platform::Subscription> m_refreshHelper;
  std::optional<platform::Subscription> m_selectionListener;
  std::optional<platform::Subscription> m_rowCountListener;
  std::weak_ptr<CommitListFacade> m_followedCommitList;
  std::optional<platform::Subscription> m_commitListDidChangeSink;
  std::optional<platform::Subscription> m_swipeObserver;
  std::optional<platform::Subscription> m_searchProgressObserver;
};

}  // namespace vantry
