#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWheelEvent;

namespace vantry {

class MergeToolTextView;

// The scrolling side of a pane's text view (the view is its own scroll
// area): wheel events over a pane of a compare view go to the compare view,
// which scrolls all panes together, unless the pane is meant to scroll
// alone: the Alt key held, the single pane of the one-way tab, or the
// compare view driving this pane. Main thread only.
class MergeToolScrollView : public QObject {
  Q_OBJECT

 public:
  // Receives the wheel events the pane does not handle itself.
  using WheelForward = std::function<void(QWheelEvent* event)>;

  explicit MergeToolScrollView(MergeToolTextView* textView);

  bool isShowingSingleText() const { return m_isShowingSingleText; }
  void setShowingSingleText(bool single) { m_isShowingSingleText = single; }
  // Without a receiver (no compare view around the pane) the pane scrolls
  // itself, as a lone text view does.
  void setWheelForward(WheelForward forward) { m_forward = std::move(forward); }

  // Scrolls this pane by `event` unless Alt is held.
  void driveScrollWheel(QWheelEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<MergeToolTextView> m_textView;
  bool m_isShowingSingleText = false;
  bool m_driveScrollWheel = false;
  WheelForward m_forward;
};

}  // namespace vantry
