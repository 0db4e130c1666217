#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QWidget;

namespace vantry {

// Calls `changed` on each selection change of `table` and, once there has
// been one, on each change of the focus widget and of `window`'s active
// state: the three sources combined by their latest values. A header row
// that draws itself selected in the focused table of the key window
// follows them. Lives as a child of `table`. Main thread only.
class HeaderRowHighlightWatcher : public QObject {
 public:
  HeaderRowHighlightWatcher(QAbstractItemView& table, QWidget& window, std::function<void()> changed);
  ~HeaderRowHighlightWatcher() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void deliver();

  QPointer<QWidget> m_window;
  std::function<void()> m_changed;
  bool m_armed = false;
};

}  // namespace vantry
