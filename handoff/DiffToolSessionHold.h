#pragma once

#include <QString>

namespace vantry {

// The application's claim on a difftool session folder while a document
// shows it: a shared lock on the folder, released when the hold is
// destroyed or the application ends. A tool run appends to an earlier
// session only while it is held; an unheld folder is stale.
class DiffToolSessionHold {
 public:
  // Takes the lock; `isValid()` tells whether it was taken.
  explicit DiffToolSessionHold(const QString& folder);
  ~DiffToolSessionHold();
  DiffToolSessionHold(const DiffToolSessionHold&) = delete;
  DiffToolSessionHold& operator=(const DiffToolSessionHold&) = delete;

  bool isValid() const { return m_fd >= 0; }

  // Whether some process holds `folder` now. A missing folder is not held.
  static bool isHeld(const QString& folder);

 private:
  int m_fd = -1;
};

}  // namespace vantry
