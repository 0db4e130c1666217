#pragma once

#include <QListView>
#include <QPointer>

namespace vantry {

class SearchMenuModel;
class SearchMenuListener;

// The list of the results menu. It never takes the keyboard focus: the row
// under the pointer is highlighted, the search field moves the highlight
// with the arrow keys, and a click or Return picks the highlighted row.
class SearchMenuTableView final : public QListView {
  Q_OBJECT

 public:
  // The chosen row blinks off this long while the listener acts.
  static constexpr int kReselectDelayMs = 60;

  explicit SearchMenuTableView(QWidget* parent = nullptr);

  SearchMenuModel* menuModel() const { return m_model; }
  // `listener` must also be a SearchMenuListener; it is held weakly.
  void setSearchMenuListener(QObject* listener) { m_listener = listener; }
  SearchMenuListener* searchMenuListener() const;

  // The only highlighted row, or -1.
  int selectedRow() const;
  void selectOnly(int row);
  void moveDown();
  void moveUp();
  // Hands the highlighted row to the listener, when the menu is shown and a
  // row is highlighted.
  void chooseSelectedRow();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  SearchMenuModel* m_model;
  QPointer<QObject> m_listener;
};

}  // namespace vantry
