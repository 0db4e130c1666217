#pragma once

#include "GitKit/historyview/inspector/CommitInspectorOutlineItem.h"

#include <QList>
#include <QTreeView>

#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

class CommitInspectorOutlineDataSource;
class CommitInspectorOutlineModel;
class FileRowView;

// The commit inspector's outline. Rows are indented by their own cells, not
// by the view; the view draws each expandable row's disclosure triangle 10
// points further right per level (none on group rows), knows the height of
// all its rows, tells its data source when the selection changes and lets
// Shift+Down start a range from the first selectable row. Only rows the
// data source allows can be selected, and only those draw a highlight;
// the arrow, page and Home and End keys step over the other rows to the
// nearest one that can be selected. Rows are a cell widget each, or drawn
// by the data source. Main thread.
class CommitInspectorOutlineView : public QTreeView {
 public:
  static constexpr int kLevelIndentation = 10;
  static constexpr int kDisclosureWidth = 12;

  explicit CommitInspectorOutlineView(QWidget* parent = nullptr);
  ~CommitInspectorOutlineView() override;

  // Not owned; the controller sets it when its view loads.
  CommitInspectorOutlineDataSource* dataSource() const { return m_dataSource; }
  void setDataSource(CommitInspectorOutlineDataSource* dataSource);
  CommitInspectorOutlineModel* outlineModel() const { return m_model; }

  // Asks the data source for every row again; rows that stay the same
  // objects keep their expansion.
  void reloadData();
  // Asks the data source again for the rows under `item` only: every other
  // row keeps its cell, its expansion and its selection.
  void reloadItem(const CommitInspectorOutlineItem& item);
  // Rows that cannot be expanded are left alone.
  void expandItem(const CommitInspectorOutlineItem& item, bool expandChildren);
  void collapseItem(const CommitInspectorOutlineItem& item);
  bool isItemExpanded(const CommitInspectorOutlineItem& item) const;

  // Rows are the visible rows from the top, 0-based.
  int numberOfRows() const;
  CommitInspectorOutlineItem itemAtRow(int row) const;
  int rowForItem(const CommitInspectorOutlineItem& item) const;
  int levelForRow(int row) const;
  QWidget* cellAtRow(int row) const;
  QRect rectOfRow(int row) const;
  // In viewport coordinates; empty for group rows.
  QRectF disclosureFrame(int row) const;
  // The height of every row, one after the other.
  int intrinsicContentHeight() const;

  QList<int> selectedRows() const;
  void selectRows(const QList<int>& rows, bool extend);
  void moveDownAndModifySelection();
  bool allowsEmptySelection() const { return m_allowsEmptySelection; }
  void setAllowsEmptySelection(bool allows) { m_allowsEmptySelection = allows; }
  bool allowsMultipleSelection() const { return selectionMode() == ExtendedSelection; }
  void setAllowsMultipleSelection(bool allows);

  // The files a right click on `row` acts on, in row order: the selected
  // rows when `row` is one of them, else `row` alone; rows that are no
  // changed file are left out.
  QStringList fileContextMenuPaths(int row) const;
  // Outlines the right-clicked row while its menu is open; made with the
  // first menu.
  FileRowView* fileRowView() const { return m_fileRowView; }

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  // Never handed on: the file's menu from the window's document, or nothing.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void updateEditorGeometries() override;
  bool viewportEvent(QEvent* event) override;

 private:
  class RowDelegate;

  QModelIndex indexOfRow(int row) const;
  bool isSelectableRow(int row) const;
  // The first row from `row` on, `step` rows at a time, that can be
  // selected; -1 when there is none.
  int selectableRowFrom(int row, int step) const;
  QModelIndex indexOfItem(const CommitInspectorOutlineItem& item) const;
  // `index` can be expanded.
  void expandIndex(const QModelIndex& index, bool expandChildren);
  QRectF disclosureFrame(const QModelIndex& index) const;
  // None for a row with a cell.
  std::optional<int> heightOfDrawnRow(const QModelIndex& index) const;
  void installCells(const QModelIndex& parent);
  void notifySelection();
  // The visible rows from the top, as the tree view lays them out: the
  // children of every expanded row that has any follow it.
  const std::vector<QModelIndex>& rows() const;
  void appendRows(const QModelIndex& parent) const;
  void forgetRows();

  CommitInspectorOutlineDataSource* m_dataSource = nullptr;
  CommitInspectorOutlineModel* m_model;
  bool m_allowsEmptySelection = true;
  FileRowView* m_fileRowView = nullptr;  // a child of the view
  bool m_isReloadingItem = false;        // inside reloadItem()
  // Made when first asked for after the rows or their expansion changed.
  mutable std::optional<std::vector<QModelIndex>> m_rows;
  mutable std::unordered_map<const void*, int> m_rowOfIdentity;  // the topmost row of each
};

}  // namespace vantry
