#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace platform::ui {
class TextView;
}

namespace vantry::bench {

// A transparent child laid over the whole of a window and kept on top of
// its siblings, so that the window's repaint draws it after everything
// under it: when it is drawn in a pass in which the watched text view's
// viewport was drawn with text in it, that text is on the screen. The
// moment of the first such pass is the first paint.
class PaintProbe : public QWidget {
 public:
  using Clock = std::chrono::steady_clock;

  PaintProbe(QWidget& window, platform::ui::TextView& textView);

  // Forgets the last paint: the next one with text counts as the first.
  void reset();
  std::optional<Clock::time_point> firstPaint() const { return m_firstPaint; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<platform::ui::TextView> m_textView;
  bool m_viewportPainted = false;  // with text, in the pass being drawn
  std::optional<Clock::time_point> m_firstPaint;
};

}  // namespace vantry::bench
