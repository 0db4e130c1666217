#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QString>

namespace vantry::app {

// What the application asks of the merge document it makes from two items
// of a comparison: the merge document adopts it, so that a comparison can
// start a merge through the document controller without knowing the
// merge's class or its window.
class TwoFileMerge {
 public:
  virtual ~TwoFileMerge() = default;

  // Makes the window, titled `title`, and reads both sides off the main
  // thread: the window shows once they gave text, and a merge they refuse
  // closes unseen. False when no window could be made.
  virtual bool startMerge(const ShelfEntry& aEntry, const ShelfEntry& bEntry, const QString& title) = 0;
};

}  // namespace vantry::app
