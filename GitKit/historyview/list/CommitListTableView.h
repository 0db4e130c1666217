#pragma once

#include "UtilityKit/controls/OverscrollTreeView.h"

#include <QHash>
#include <QList>
#include <QPoint>

namespace vantry {

class CommitListModel;
class CommitCellView;

// The history list's table: one column, rows of the list's own heights,
// the views of the rows on screen only (made by its source, commit rows
// reused), rows dragged as text, and a right click that asks the list's
// owner for a menu about the clicked commits. End, and the scroll bar taken
// to its bottom, ask the source for the end of the whole list rather than
// of the rows loaded so far. Main thread.
class CommitListTableView : public OverscrollTreeView {
  Q_OBJECT

 public:
  // What fills and answers the table: the list's controller.
  class Source {
   public:
    virtual ~Source() = default;
    // The view of a row coming on screen: a header row's own view, the
    // spinner, or `reusable` (a commit row view of the table's, perhaps
    // shown before for another row) filled for the row.
    virtual QWidget* viewForRow(int row, CommitCellView* reusable) = 0;
    virtual void didAddRowView(QWidget* view, int row) = 0;
    // What each row carries when dragged; rows without text are not.
    virtual std::optional<QString> pasteboardString(int row) const = 0;
    virtual void dragWillBegin(const QList<int>& rows) = 0;
    virtual void dragDidEnd() = 0;
    virtual void rightClicked(const QList<int>& rows, const QPoint& globalPosition, QWidget* anchor) = 0;
    virtual void doubleClicked(int row) = 0;
    // End was pressed: the last row of the whole list.
    virtual void moveToEnd() = 0;
    // The scroll bar was taken to its bottom.
    virtual void scrollToEnd() = 0;
  };

  explicit CommitListTableView(QWidget* parent = nullptr);

  void setSource(Source* source) { m_source = source; }

  bool canDrag() const { return m_canDrag; }
  // Read at every drag attempt.
  void setCanDrag(bool canDrag) { m_canDrag = canDrag; }
  // Whether the rows may be dragged now: never while dragging is off, nor
  // for rows without text to carry.
  bool canDragRows(const QList<int>& rows) const;

  QList<int> selectedRows() const;
  // The rows the table keeps views for: those on screen.
  QList<int> preparedRows() const;
  // The view of a row on screen, made now when it has none yet; none for
  // a row off screen.
  QWidget* rowView(int row, bool makeIfNecessary);
  QList<QWidget*> rowViews() const { return m_rowViews.values(); }
  // Places the views of the rows on screen again (otherwise done a turn
  // later after every change).
  void layoutRowViews();
  // Fills the views of `rows` again.
  void reloadRowViews(const QList<int>& rows);
  // Found from the rows' own rule (see CommitListModel::rowTop) rather than
  // by adding up the height of every row above, as the tree view does: the
  // same cost at the end of a long history as at its top.
  QModelIndex indexAt(const QPoint& point) const override;
  QRect visualRect(const QModelIndex& index) const override;
  int sizeHintForRow(int row) const override;
  // The rows a right click at `position` (viewport coordinates) concerns:
  // the selection when it holds the clicked row, else that row; none
  // outside the rows.
  QList<int> rowsForContextClick(const QPoint& position) const;

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void reset() override;

 private:
  class RowDelegate;

  const CommitListModel* listModel() const;
  // Whether any of the row lies in the viewport.
  bool isRowInSight(int row) const;
  // A reusable view for `row`: the one that showed the row's commit when
  // there is one, so that filling it again changes nothing.
  CommitCellView* takeReusable(int row);
  void scheduleRowViewLayout();
  void recycleAll();
  void recycle(int row, bool hides = true);
  void updateRowSelection();

  QWidget* m_focusFrame;
  Source* m_source = nullptr;
  bool m_canDrag = true;
  bool m_layoutScheduled = false;
  bool m_scrolling = false;
  QHash<int, QWidget*> m_rowViews;
  QList<CommitCellView*> m_reusable;
};

}  // namespace vantry
