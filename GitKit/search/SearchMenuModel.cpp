/*
 * Serves a flat list of shared items to the view by role; a new result set replaces the whole list
 * at once.
 */
#include "GitKit/search/SearchMenuModel.h"

namespace vantry {

void SearchMenuModel::setMenuItems(SearchMenuItems items) {
  // The reset makes attached views drop their selection and indexes, so no highlight carries over
  // to the new rows.
  beginResetModel();
  m_items = std::move(items);
  endResetModel();
}

std::shared_ptr<const SearchMenuItem> SearchMenuModel::item(int row) const {
  // data() relies on this check too: an invalid index has row -1.
  if (row < 0 || row >= int(m_items.size())) return nullptr;
  return m_items[size_t(row)];
}

int SearchMenuModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SearchMenuModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<const SearchMenuItem> row = item(index.row());
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return row->title();
    case Qt::DecorationRole:
      return row->image();
    case kSubtitleRole:
      return row->subtitle().value_or(QString());
    default:
      return {};
  }
}

}  // namespace vantry
