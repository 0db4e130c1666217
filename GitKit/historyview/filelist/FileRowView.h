#pragma once

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class QAbstractItemView;

namespace vantry {

class TableRowView;

// Marks the changed-file row whose context menu is open with the accent
// outline, so that the user sees which file the menu acts on even when the
// row is not selected. A selected row, and any row that is not a changed
// file (a folder row), gets no outline. Whoever opens a row's context menu
// calls the two menu handlers. Main thread.
class FileRowView : public QObject {
  Q_OBJECT

 public:
  using IsFileRow = std::function<bool(const QModelIndex&)>;

  FileRowView(QAbstractItemView* view, IsFileRow isFileRow);

  void menuWillOpen(const QModelIndex& row);
  void menuDidClose();

  // True while a menu opened for a changed-file row is on screen.
  bool isPresentingMenu() const { return m_row.isValid(); }
  QModelIndex presentingRow() const { return m_row; }
  // Whether the outline is drawn now: the menu's row is not selected.
  bool showsOutline() const;
  TableRowView* outline() const { return m_outline; }

 private:
  void update();

  QAbstractItemView* m_view;
  IsFileRow m_isFileRow;
  TableRowView* m_outline;
  QPersistentModelIndex m_row;
};

}  // namespace vantry
