#pragma once

#include <QAbstractButton>
#include <QColor>

namespace vantry {

// A small borderless button of the diff headers: its icon is drawn as a mask
// in a tint that follows its state. White while selected, the accent colour
// while the mouse is over it and it is enabled, the secondary label colour
// otherwise, in the light or dark appearance of its palette. The tint is
// brought up to date whenever something that could change it happens:
// hover, wheel, showing and hiding, a new palette, style or enabled state,
// a new parent or window, and the window's activation.
class HeaderButton : public QAbstractButton {
  Q_OBJECT

 public:
  // The form the button's artwork should take.
  enum class Shape { fill, stroke };

  explicit HeaderButton(QWidget* parent = nullptr);

  bool isSelected() const { return m_isSelected; }
  // Refreshes only when the value changes.
  void setSelected(bool selected);

  // False without a window or while the button or an ancestor is hidden;
  // else whether the cursor lies inside the button.
  virtual bool isMouseInside() const;
  // Filled while selected or hovered and enabled; else stroked in a light
  // appearance and filled in a dark one.
  virtual Shape shape() const;
  // Brings the tint up to date.
  virtual void refresh();

  // The colour the icon is drawn in now.
  const QColor& tint() const { return m_tint; }

  QSize sizeHint() const override;

 protected:
  virtual void updateTint();

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool isDark() const;
  // Once the events of a move have settled, the cursor and the palette
  // are those of the new place.
  void refreshLater();

  bool m_isSelected = false;
  QColor m_tint;
};

}  // namespace vantry
