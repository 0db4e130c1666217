#pragma once

#include "UtilityKit/menus/FilteredMenuModel.h"
#include "platform/ui/models/SnapshotModel.h"

#include <QFrame>
#include <QRect>

#include <array>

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

  // Where the window goes, in global coordinates: where the menu was
  // across, as tall as its content within `screen`, hanging from the
  // button's top edge when more than 200 pixels lie below the button, else
  // rising from its bottom edge.
  static QRect placement(const QRect& button, const QRect& menuGeometry, int contentHeight,
                         const QRect& screen);
  static bool isAnchoredAtTop(const QRect& button, const QRect& screen);

  // The chevron bands over the list's ends, shown while it can scroll that
  // way; the pointer resting on one scrolls the list every 50 ms while it
  // stays on the window's outer 20 pixels (or beyond them) within its span.
  enum class Edge { top, bottom };
  bool isOverlayShown(Edge edge) const;
  static bool shouldAutoScroll(const QRect& window, const QPoint& pointer);

 Q_SIGNALS:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  using Rows = platform::ui::SnapshotModel<FilteredMenuModel::Row, const void*>;

  void textChanged(const QString& text);
  void moveSelection(int step);
  class ScrollOverlay;

  void place();
  void updateOverlays();
  int contentHeight() const;

  FilterPopUpButton* m_button;
  QRect m_menuGeometry;
  FilteredMenuModel m_model;
  Rows m_rows;
  QLineEdit* m_field;
  QListView* m_list;
  std::array<ScrollOverlay*, 2> m_overlays{};  // by Edge; children of the list
};

}  // namespace vantry
