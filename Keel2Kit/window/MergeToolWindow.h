#pragma once

#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "platform/Published.h"

#include <QMainWindow>

namespace vantry {

class Keel2ViewController;

// The window of both merge windows: its central widget is the compare view,
// it publishes whether the Option key is held at every modifier key change
// inside the window (also when the state did not change) and, read from the
// keyboard, whenever the window becomes active or a modal dialog over it
// closes. Main thread only.
class MergeToolWindow : public QMainWindow, public OptionKeyObserver {
  Q_OBJECT

 public:
  explicit MergeToolWindow(QWidget* parent = nullptr);
  ~MergeToolWindow() override;

  // A new subscriber gets the current state first, then every assignment.
  platform::Publisher<bool> optionKeyPublisher() const override { return m_isOptionKeyPressed.publisher(); }
  bool isOptionKeyPressed() const { return m_isOptionKeyPressed.value(); }
  // The central widget when it is a compare view.
  Keel2ViewController* keel2ViewController() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  platform::Published<bool> m_isOptionKeyPressed{false};
};

}  // namespace vantry
