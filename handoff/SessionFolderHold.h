#pragma once

#include <QString>

namespace vantry {

// A process's claim on a session folder while it uses it: a shared lock on
// the folder, released when the hold is destroyed or the process ends,
// however it ends. The application holds a difftool session while a
// document shows it (a tool run appends to an earlier session only while
// it is held); the tool holds a mergetool session while it waits for the
// outcome (a merge whose tool is gone is over for git). An unheld folder
// is stale.
class SessionFolderHold {
 public:
  // Takes the lock; `isValid()` tells whether it was taken.
  explicit SessionFolderHold(const QString& folder);
  ~SessionFolderHold();
  SessionFolderHold(const SessionFolderHold&) = delete;
  SessionFolderHold& operator=(const SessionFolderHold&) = delete;

  bool isValid() const { return m_fd >= 0; }

  // Whether some process holds `folder` now. A missing folder is not held.
  static bool isHeld(const QString& folder);

 private:
  int m_fd = -1;
};

}  // namespace vantry
