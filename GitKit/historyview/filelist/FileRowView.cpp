/*
 * Tracks the row whose context menu is open and switches the outline on or off as that row's
 * selection changes. Opening, closing and selection changes all end in the same update, which
 * decides afresh from the current state.
 */
#include "GitKit/historyview/filelist/FileRowView.h"

#include "UtilityKit/controls/TableRowView.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace vantry {

FileRowView::FileRowView(QAbstractItemView* view, IsFileRow isFileRow)
    : QObject(view), m_view(view), m_isFileRow(std::move(isFileRow)), m_outline(new TableRowView(view)) {}

void FileRowView::menuWillOpen(const QModelIndex& row) {
  if (!row.isValid() || !m_isFileRow(row)) return;
  // The persistent index follows the row when others are inserted or removed, and turns invalid if
  // the row itself goes.
  m_row = row;
  // The selection model may be replaced after construction: follow the one
  // of the moment for as long as the menu is open.
  if (QItemSelectionModel* selection = m_view->selectionModel())
    connect(selection, &QItemSelectionModel::selectionChanged, this, &FileRowView::update,
            Qt::UniqueConnection);
  update();
}

void FileRowView::menuDidClose() {
  // Clearing the row first makes the update below take its closing branch.
  m_row = QPersistentModelIndex();
  if (QItemSelectionModel* selection = m_view->selectionModel())
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, &FileRowView::update);
  update();
}

bool FileRowView::showsOutline() const {
  if (!m_row.isValid()) return false;
  const QItemSelectionModel* selection = m_view->selectionModel();
  return !(selection && selection->isSelected(m_row));
}

void FileRowView::update() {
  if (showsOutline())
    m_outline->menuWillOpen(m_row);
  else
    m_outline->menuDidClose();
}

}  // namespace vantry
