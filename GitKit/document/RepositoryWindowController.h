#pragma once

#include "GitCore/repository/RefreshCenter.h"
#include "platform/ui/document/WindowController.h"

#include <memory>

namespace vantry {

// The controller of every repository window. It is the refresh centre of
// everything in its window: requests go to its document, and its refresh
// publishers deliver the notifications of whatever repository document it
// shows at the time. It pauses the repository's file-system watching while
// the window is hidden or minimised and when it closes, and enters its
// child windows and sheets in the window table. Closing the window closes
// the document. Main thread.
class RepositoryWindowController : public platform::ui::WindowController, public RefreshCenter {
  Q_OBJECT

 public:
  explicit RepositoryWindowController(std::unique_ptr<QWidget> window, QObject* parent = nullptr);
  ~RepositoryWindowController() override;

  using RefreshCenter::refresh;
  // Nothing happens while the controller has no document.
  void refresh(RefreshTrigger trigger, RefreshContext context) override;
  // At most one notification per interval, the latest; nothing while the
  // document is not a repository document.
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override;

  // Resumes watching while the window is shown and not minimised, pauses it
  // otherwise; nothing without a window, a controller or its status.
  virtual void updateWatchingForOcclusion();
  virtual void pauseWatching();

  // Enters a sheet or child window in the window table under this
  // controller's repository, else under the one it finds itself.
  void registerSecondaryWindow(QWidget* window);
  // Tells the window that the document changed (the document calls it
  // after it added the controller).
  void documentDidChange();

 protected:
  bool closesDocument() const override { return true; }
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vantry
