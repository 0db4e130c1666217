#pragma once

#include <QObject>

namespace vantry::app {

// Gives every document window its menu bar (MainMenu) as the window first
// shows: a window whose command chain has a window controller. Windows
// without one (dialogs, panels, the application's own windows, which get
// theirs where they are made) are left alone. Lives on the main thread, for
// as long as its parent.
class MainMenuInstaller : public QObject {
  Q_OBJECT

 public:
  explicit MainMenuInstaller(QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vantry::app
