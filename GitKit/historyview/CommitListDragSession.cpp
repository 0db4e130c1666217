/*
 * Builds the contents of a commit drag by pairing table rows with their changesets. The dragged
 * rows are taken as they are, while the selected rows are narrowed to the changesets given as
 * selected.
 */
#include "GitKit/historyview/CommitListDragSession.h"

#include "GitKit/historyview/CommitListRows.h"

#include <algorithm>

namespace vantry {

std::vector<CommitListDragSession::Item> CommitListDragSession::items(const CommitListRows& rows,
                                                                      QList<int> tableRows) {
  // Puts the items in table order whatever order the rows came in: 7, 2, 5 becomes 2, 5, 7.
  std::sort(tableRows.begin(), tableRows.end());
  std::vector<Item> result;
  result.reserve(size_t(tableRows.size()));
  for (const int row : tableRows) result.push_back({row, rows.changeset(row)});
  return result;
}

std::vector<CommitListDragSession::Item> CommitListDragSession::items(const std::vector<Changeset>& matching,
                                                                      const std::vector<Item>& items) {
  std::vector<Item> result;
  // The result follows the order of `matching`, not of the rows; a changeset without an item is
  // left out.
  for (const Changeset& changeset : matching) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) {
      return item.changeset && *item.changeset == changeset;
    });
    if (found != items.end()) result.push_back(*found);
  }
  return result;
}

CommitListDragSession CommitListDragSession::make(const CommitListRows& rows,
                                                  const std::optional<std::vector<Changeset>>& selected,
                                                  const QList<int>& selectedRows,
                                                  const QList<int>& draggedRows) {
  CommitListDragSession session;
  if (selected) session.selectedItems = items(*selected, items(rows, selectedRows));
  session.draggedItems = items(rows, draggedRows);
  return session;
}

}  // namespace vantry
