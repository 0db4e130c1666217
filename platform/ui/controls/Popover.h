#pragma once

#include <QFrame>
#include <QRect>
#include <QSize>

namespace platform::ui {

// A transient panel beside an anchor. Whoever shows it may watch its
// signals (a row outlines itself while its popover is open).
class Popover : public QFrame {
  Q_OBJECT

 public:
  enum class Edge { top, bottom, left, right };
  enum class Behaviour {
    // Takes the keyboard and the pointer while it is open; closes when the
    // user clicks elsewhere or presses Escape. For a panel the user opened.
    popup,
    // Takes nothing: the window keeps the keyboard focus, and a key pressed
    // or a click outside it closes the tip and still reaches the window.
    // For a tip the application shows by itself.
    tip,
  };

  // Takes ownership of `content`.
  explicit Popover(QWidget* content, QWidget* parent = nullptr, Behaviour behaviour = Behaviour::popup);

  QWidget* content() const { return m_content; }

  // Shows the popover beside `anchorRect` (in `anchor`'s coordinates) on
  // `preferredEdge`, or on the opposite edge when the screen has no room.
  void showRelativeTo(const QRect& anchorRect, QWidget* anchor, Edge preferredEdge);

  // Where a popover of `size` goes beside `anchor` inside `screen` (global
  // coordinates), kGap away from it and kept inside the screen.
  static QRect placement(const QRect& anchor, const QSize& size, const QRect& screen, Edge preferredEdge);
  static constexpr int kGap = 4;

 Q_SIGNALS:
  void willShow();
  void willClose();

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether `watched` (a widget or a window) is the popover or inside it.
  bool holds(const QObject* watched) const;

  QWidget* m_content;
  Behaviour m_behaviour;
};

}  // namespace platform::ui
