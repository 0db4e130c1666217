#pragma once

class QWidget;

namespace vantry {

// A repository document that can show its working-copy changeset as a
// view of its own, as its history's workspace row does; the commit
// chooser's heading shows it when the document is on the working copy.
// Main thread.
class ChangesetViewProvider {
 public:
  virtual ~ChangesetViewProvider() = default;

  // A new view; the caller's parent takes it.
  virtual QWidget* changesetView() = 0;
};

}  // namespace vantry
