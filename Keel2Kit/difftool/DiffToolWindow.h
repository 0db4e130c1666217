#pragma once

#include "GitKit/document/RepositoryWindow.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "platform/Published.h"

class QToolBar;

namespace vantry {

class DiffToolSplitViewController;

// The window of a difftool session or revision diff: a toolbar above the
// split view. It publishes whether the Option key is held at every
// modifier key change inside the window. Main thread only.
class DiffToolWindow : public RepositoryWindow, public OptionKeyObserver {
  Q_OBJECT

 public:
  explicit DiffToolWindow(QWidget* parent = nullptr);
  ~DiffToolWindow() override;

  // A new subscriber gets the current state first, then every assignment.
  platform::Publisher<bool> optionKeyPublisher() const override { return m_isOptionKeyPressed.publisher(); }
  bool isOptionKeyPressed() const { return m_isOptionKeyPressed.value(); }
  void setOptionKeyPressed(bool pressed) { m_isOptionKeyPressed.send(pressed); }

  QToolBar* toolbar() const { return m_toolbar; }
  DiffToolSplitViewController* splitViewController() const { return m_split; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolBar* m_toolbar;
  DiffToolSplitViewController* m_split;
  platform::Published<bool> m_isOptionKeyPressed{false};
};

}  // namespace vantry
