#pragma once

#include "UtilityKit/menus/FilteredMenuModel.h"
#include "platform/ui/models/SnapshotModel.h"

#include <QFrame>
#include <QRect>

class QLineEdit;
class QListView;

namespace vantry {

class FilterPopUpButton;

// The filterable list that takes the place of a pop-up button's menu: a
// filter field above the matching items. Escape closes it, Up and Down move
// through the items, Return, Enter or a space commit the highlighted one,
// every other key goes to the field; the pointer highlights the row under
// it and a click commits it. It closes on a click outside and when the
// application stops being active.
class MenuFilterWindow : public QFrame {
  Q_OBJECT

 public:
  // Takes the place of the menu at `menuGeometry` (global coordinates).
  MenuFilterWindow(FilterPopUpButton* button, const QString& initialCharacters, const QRect& menuGeometry);

  FilteredMenuModel& model() { return m_model; }
  QLineEdit* field() const { return m_field; }
  QListView* list() const { return m_list; }
  // The highlighted item, or null.
  QAction* selectedItem() const;

  // Performs the highlighted item through the button and closes; false when
  // no item is highlighted.
  bool commitSelectedRow();

  // Where the window goes: as wide as `menuGeometry`, hanging from the
  // button's top edge (or rising from its bottom edge when the menu opened
  // above it), as tall as its content within `screen`.
  static QRect placement(const QRect& button, const QRect& menuGeometry, int contentHeight, const QRect& screen);

 Q_SIGNALS:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  using Rows = platform::ui::SnapshotModel<FilteredMenuModel::Row, const void*>;

  void textChanged(const QString& text);
  void moveSelection(int step);
  void place();
  int contentHeight() const;

  FilterPopUpButton* m_button;
  QRect m_menuGeometry;
  FilteredMenuModel m_model;
  Rows m_rows;
  QLineEdit* m_field;
  QListView* m_list;
};

}  // namespace vantry
