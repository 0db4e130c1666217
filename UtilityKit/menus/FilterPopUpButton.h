#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

class QAction;
class QMenu;

namespace vantry {

class MenuFilterWindow;

// A pop-up button whose menu can be searched: a click opens the ordinary
// menu with every item; typing a letter, digit or punctuation mark while it
// is open puts a filterable list (MenuFilterWindow) in its place, starting
// with the typed characters. The button shows the title of the item last
// chosen. A subclass supplies the items and the item to show as selected.
class FilterPopUpButton : public QPushButton {
  Q_OBJECT

 public:
  explicit FilterPopUpButton(QWidget* parent = nullptr);
  ~FilterPopUpButton() override;

  // Not owned: they usually belong to the subclass's model.
  const QList<QAction*>& unfilteredItems() const { return m_unfilteredItems; }
  void setUnfilteredItems(const QList<QAction*>& items) { m_unfilteredItems = items; }

  bool isMenuOpen() const { return m_menuOpen; }
  QMenu* menu() const;
  MenuFilterWindow* filterWindow() const { return m_filterWindow; }
  QAction* selectedItem() const { return m_selected; }

  // Opens the ordinary menu with itemToSelect() active.
  void openMenu();
  // Replaces the open menu with the filter list, `typed` in its field.
  void openFilterWindow(const QString& typed);
  // What the filter list calls for the chosen row: performs the item and
  // shows it as selected once the list has closed.
  void commit(QAction* item);

  static constexpr int kMinimumMenuWidth = 220;

 protected:
  virtual QAction* itemToSelect() const = 0;
  // Shows `item` as the selected one (its title on the button); nothing for
  // none.
  void select(QAction* item);

 private:
  class FilterMenu;

  QList<QAction*> m_unfilteredItems;
  FilterMenu* m_menu;
  QPointer<MenuFilterWindow> m_filterWindow;
  QPointer<QAction> m_selected;
  QPointer<QAction> m_itemToSelectWhenFilteredMenuCloses;
  bool m_menuOpen = false;
};

}  // namespace vantry
