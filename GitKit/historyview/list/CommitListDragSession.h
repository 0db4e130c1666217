#pragma once

#include "GitCore/git/Changeset.h"

#include <QList>
#include <QPointer>

#include <optional>
#include <vector>

namespace vantry {

class CommitListRows;
class CommitListViewController;

// What a drag of history rows carries while it lasts: the list it started
// from, the rows selected then (in the order of the window's selected
// changesets) and the rows dragged (ascending). The repository window holds
// it until the drag ends.
struct CommitListDragSession {
  struct Item {
    int row = 0;
    std::optional<Changeset> changeset;
    friend bool operator==(const Item&, const Item&) = default;
  };

  // The rows' items, ascending whatever order the rows are given in.
  static std::vector<Item> items(const CommitListRows& rows, QList<int> tableRows);
  // For each changeset in order, the first item that stands for it; a
  // changeset no item stands for adds nothing.
  static std::vector<Item> items(const std::vector<Changeset>& matching, const std::vector<Item>& items);
  // `selected` are the window's selected changesets, none without a window
  // context (no selected items then).
  static CommitListDragSession make(const CommitListRows& rows,
                                    const std::optional<std::vector<Changeset>>& selected,
                                    const QList<int>& selectedRows, const QList<int>& draggedRows);

  // Makes the dragged and the selected rows the list's selection; given
  // newest first they also reach the window's selection newest first.
  void select(const std::vector<Item>& items) const;

  QPointer<CommitListViewController> controller;
  std::vector<Item> selectedItems;
  std::vector<Item> draggedItems;
};

}  // namespace vantry
