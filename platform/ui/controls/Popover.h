#pragma once

#include <QFrame>
#include <QRect>
#include <QSize>

namespace platform::ui {

// A transient panel beside an anchor: it closes when the user clicks
// elsewhere or presses Escape. Whoever shows it may watch its signals (a row
// outlines itself while its popover is open).
class Popover : public QFrame {
  Q_OBJECT

 public:
  enum class Edge { top, bottom, left, right };

  // Takes ownership of `content`.
  explicit Popover(QWidget* content, QWidget* parent = nullptr);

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

 private:
  QWidget* m_content;
};

}  // namespace platform::ui
