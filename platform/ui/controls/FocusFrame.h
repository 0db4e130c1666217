#pragma once

#include <QFocusFrame>
#include <QPointer>

#include <functional>

namespace platform::ui {

// The focus ring around a view whose own drawing shows no focus: a list
// with no current row, a read-only text without a caret. A child laid over
// the whole view, transparent to the mouse, drawn while the view has focus.
// Owned by the view. A focus frame of Qt's kind only so that assistive
// technology skips it among the view's children; it draws inside the view,
// where no parent can clip it, and follows the view's focus itself.
class FocusFrame : public QFocusFrame {
  Q_OBJECT

 public:
  // Puts a frame on `view`, once: a second call returns the first frame.
  static FocusFrame* attach(QWidget* view);

  QWidget* view() const { return m_view; }
  // When the view shows its focus itself at times (an editable text's
  // caret), the ring is drawn only while `wanted` answers true.
  void setWanted(std::function<bool()> wanted);
  // Whether the ring is drawn now.
  bool isShowingFocus() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit FocusFrame(QWidget* view);

  QPointer<QWidget> m_view;
  std::function<bool()> m_wanted;
};

}  // namespace platform::ui
