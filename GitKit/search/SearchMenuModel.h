#pragma once

#include "GitKit/search/SearchMenuItem.h"

#include <QAbstractListModel>

namespace vantry {

// The rows of the results menu, in display order. Main thread only.
class SearchMenuModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  // The row's subtitle, the empty text when it has none.
  static constexpr int kSubtitleRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  const SearchMenuItems& menuItems() const { return m_items; }
  void setMenuItems(SearchMenuItems items);
  // None outside the rows.
  std::shared_ptr<const SearchMenuItem> item(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  SearchMenuItems m_items;
};

}  // namespace vantry
