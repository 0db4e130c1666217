/*
 * Captures the rows and changesets that a drag in a history list involves, and can turn such a set
 * back into a selection. Making a session pairs row numbers with changesets, then puts the
 * selected ones in the order of the window's selection instead of row order. Selecting goes the
 * other way, first to the list and then, where the order came out reversed, to the window's
 * context.
 */
#include "GitKit/historyview/list/CommitListDragSession.h"

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/historyview/list/CommitListRows.h"
#include "GitKit/historyview/list/CommitListViewController.h"

#include <algorithm>

namespace vantry {

std::vector<CommitListDragSession::Item> CommitListDragSession::items(const CommitListRows& rows,
                                                                      QList<int> tableRows) {
  std::sort(tableRows.begin(), tableRows.end());
  std::vector<Item> result;
  result.reserve(size_t(tableRows.size()));
  for (const int row : tableRows) result.push_back({row, rows.changeset(row)});
  return result;
}

std::vector<CommitListDragSession::Item> CommitListDragSession::items(const std::vector<Changeset>& matching,
                                                                      const std::vector<Item>& items) {
  std::vector<Item> result;
  // The outer loop runs over the changesets, so their order wins: items at row 3 (A) and row 5
  // (B), matched against B, X, A, give rows 5 and 3.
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

void CommitListDragSession::select(const std::vector<Item>& items) const {
  // The controller is a weak pointer, so a session that outlives its list selects nothing.
  if (!controller) return;
  QList<int> rows;
  std::vector<Changeset> changesets;
  for (const Item& item : items) {
    rows.append(item.row);
    // A row without a changeset is still selected in the list, but has nothing to compare with the
    // context's selection.
    if (item.changeset) changesets.push_back(*item.changeset);
  }
  controller->selectRows(rows);
  ChangesetContext* context = controller->changesetContext();
  if (!context) return;
  std::vector<Changeset> reversed(changesets.rbegin(), changesets.rend());
  // Runs after selectRows so that it sees the context's selection as that call left it. Only the
  // exact reversal is turned round: given A, B, a context holding B, A is set to A, B, and a
  // different selection is left alone.
  if (context->selectedChangesets() == reversed) context->setSelectedChangesets(changesets);
}

}  // namespace vantry
