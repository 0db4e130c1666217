#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vantry {

class CommitListViewController;
class RepositoryWindow;

// What the file-history document wires itself to in its repository window,
// whose classes lie above the documents: the window layer registers how to
// find the parts of a window (registerKeel2Windows), and without that the
// document leaves its window as the base repository window is. Each call
// does nothing once the window is gone. Main thread.
class FileHistoryWindowParts {
 public:
  virtual ~FileHistoryWindowParts() = default;

  // Shown after the window's title.
  virtual void setSubtitle(const QString& subtitle) = 0;
  // The sidebar's history list; null when missing.
  virtual CommitListViewController* commitListViewController() const = 0;
  // Has the main tabs ask the file history's tab delegate what to show; the
  // parts own the delegate, one for the window's life.
  virtual void installMainTabDelegate() = 0;
  // Has the main tabs choose their tab again; nothing without them.
  virtual void selectContentTab() = 0;
  // Shows the info pane's placeholder, or its commit inspector with the
  // changed files listed; false without an info pane.
  virtual bool showInfoTab(bool placeholder) = 0;

  using Finder = std::function<std::unique_ptr<FileHistoryWindowParts>(RepositoryWindow& window)>;
  // The window layer's finder; empty until it registers one.
  static Finder& finder();
};

}  // namespace vantry
