#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::ui {

// A list model whose contents are replaced by whole snapshots. Applying a
// snapshot tells the views what changed as removes, moves, inserts and data
// changes, matched by each item's id, so that their selection and scroll
// position follow the items. `Id` needs std::hash; `Item` needs operator==.
// A snapshot that holds one id twice keeps its first item. Applying is
// quadratic in the number of moved items in the worst case, which suits the
// lists of a window (hundreds of rows). Main thread only.
template <class Item, class Id>
class SnapshotModel : public QAbstractListModel {
 public:
  using IdOf = std::function<Id(const Item&)>;
  using DataOf = std::function<QVariant(const Item&, int role)>;

  SnapshotModel(IdOf idOf, DataOf dataOf, QObject* parent = nullptr)
      : QAbstractListModel(parent), m_idOf(std::move(idOf)), m_dataOf(std::move(dataOf)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_items.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return m_dataOf(m_items[size_t(index.row())], role);
  }

  const std::vector<Item>& items() const { return m_items; }

  void apply(std::vector<Item> snapshot) {
    dropDuplicates(snapshot);
    removeMissing(snapshot);
    for (size_t row = 0; row < snapshot.size(); ++row) placeAt(row, std::move(snapshot[row]));
  }

 private:
  void dropDuplicates(std::vector<Item>& snapshot) const {
    std::unordered_set<Id> seen;
    std::erase_if(snapshot, [&](const Item& item) { return !seen.insert(m_idOf(item)).second; });
  }

  // Removes, from the end, the runs of rows whose ids the snapshot lacks.
  void removeMissing(const std::vector<Item>& snapshot) {
    std::unordered_set<Id> kept;
    for (const Item& item : snapshot) kept.insert(m_idOf(item));
    int row = int(m_items.size()) - 1;
    while (row >= 0) {
      if (kept.contains(m_idOf(m_items[size_t(row)]))) {
        --row;
        continue;
      }
      const int last = row;
      while (row > 0 && !kept.contains(m_idOf(m_items[size_t(row - 1)]))) --row;
      beginRemoveRows({}, row, last);
      m_items.erase(m_items.begin() + row, m_items.begin() + last + 1);
      endRemoveRows();
      --row;
    }
  }

  // Rows before `row` already match the snapshot.
  void placeAt(size_t row, Item item) {
    const Id id = m_idOf(item);
    const auto found = std::find_if(m_items.begin() + qsizetype(row), m_items.end(),
                                    [&](const Item& held) { return m_idOf(held) == id; });
    if (found == m_items.end()) {
      beginInsertRows({}, int(row), int(row));
      m_items.insert(m_items.begin() + qsizetype(row), std::move(item));
      endInsertRows();
      return;
    }
    const int from = int(found - m_items.begin());
    if (from != int(row)) {
      beginMoveRows({}, from, from, {}, int(row));
      std::rotate(m_items.begin() + qsizetype(row), found, found + 1);
      endMoveRows();
    }
    if (!(m_items[row] == item)) {
      m_items[row] = std::move(item);
      const QModelIndex changed = index(int(row));
      Q_EMIT dataChanged(changed, changed);
    }
  }

  IdOf m_idOf;
  DataOf m_dataOf;
  std::vector<Item> m_items;
};

}  // namespace platform::ui
