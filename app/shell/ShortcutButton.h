#pragma once

#include <QAbstractButton>

namespace vantry::app {

// A large capsule button: its title (one line, semibold, at its full width)
// after an optional icon, on a filled capsule with a soft shadow and a thin
// outline. The fill is the control background, shaded while pressed.
class ShortcutButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kCapsuleHeight = 50;
  static constexpr int kHorizontalPadding = 20;
  static constexpr int kIconSize = 24;
  static constexpr int kIconSpacing = 8;
  // Room around the capsule for its shadow: blur 3, offset 2 down.
  static constexpr int kShadowMargin = 6;

  explicit ShortcutButton(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The capsule inside the button's rectangle.
  QRectF capsuleRect() const;
  // The fill now: plain, or the pressed shade while held down.
  QColor fillColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont titleFont() const;
  void paintShadow(QPainter& painter, const QRectF& capsule) const;
  void paintCapsule(QPainter& painter, const QRectF& capsule) const;
  void paintLabel(QPainter& painter, const QRectF& capsule) const;
};

}  // namespace vantry::app
