#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace platform::ui {

// A borderless panel that floats over a window without taking focus, with a
// clear background behind its content. It starts hidden (transparent and
// not shown). Attached to a window it shows opaque and keeps its place as
// that window moves and resizes, and it steps aside while a window-modal
// dialog (a sheet) covers the window. Where it goes is each subclass's own
// rule, `updateFrame`. Main thread only.
class OverlayWindow : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content`, which fills the panel.
  explicit OverlayWindow(QWidget* content);

  QWidget* content() const { return m_content; }

  // Follows `window`, which owns the panel from now on. A window already
  // shown shows the panel at once; otherwise it shows with the window.
  void attach(QWidget* window);
  QWidget* attachedWindow() const { return m_window; }

  // The window's area in screen coordinates: what the panel is placed by.
  QRect referenceRect() const;

  // Places the panel for `reference` (screen coordinates).
  virtual void updateFrame(const QRect& reference) = 0;

  // How long sheets beginning and ending are gathered before the panel
  // follows them: a sheet that replaces another never uncovers it.
  static constexpr int kSheetDebounceMs = 100;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void showOverWindow();
  void followSheets();

  QWidget* m_content;
  QPointer<QWidget> m_window;
  bool m_windowBlocked = false;
  QTimer m_sheetTimer;
};

}  // namespace platform::ui
