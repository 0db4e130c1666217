#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;

namespace vantry {

// The rows of a filterable menu list: first the filter field, then the menu's
// items whose titles contain the filter text. Separators never show; every
// other item does, whatever its state. Main thread only.
class FilteredMenuModel : public QObject {
  Q_OBJECT

 public:
  // One row: the filter field (no item) or one menu item.
  struct Row {
    QPointer<QAction> item;
    bool isField() const { return item.isNull(); }
    friend bool operator==(const Row& left, const Row& right) {
      return left.item.data() == right.item.data();
    }
  };

  explicit FilteredMenuModel(QObject* parent = nullptr);

  const QList<QAction*>& unfilteredMenuItems() const { return m_items; }
  // Refilters when the list differs from the one held.
  void setUnfilteredMenuItems(const QList<QAction*>& items);

  const QString& filterText() const { return m_filterText; }
  // Refilters when the text changed.
  void setFilterText(const QString& text);
  // The characters whose typing opened the list become the filter text; an
  // empty text changes nothing.
  void setInitialCharacters(const QString& characters);
  void clearFilter() { setFilterText(QString()); }

  // Empty until the items or the filter text first change the rows.
  const std::vector<Row>& rows() const { return m_rows; }

  // The rows for `items` under `filterText`: the text is trimmed, and an item
  // matches when its title (without mnemonic marks), lower-cased, contains
  // the lower-cased text; composed and decomposed characters match alike.
  static std::vector<Row> rowsFor(const QList<QAction*>& items, const QString& filterText);
  static QString plainTitle(const QAction* item);

 Q_SIGNALS:
  void rowsChanged();

 private:
  void updateRows();

  QList<QAction*> m_items;
  QString m_filterText;
  std::vector<Row> m_rows;
};

}  // namespace vantry
