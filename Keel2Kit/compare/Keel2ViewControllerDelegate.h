#pragma once

#include <QString>

namespace vantry {

// What the window hosting a compare view tells it, and what the view asks
// of the window. Every answer has a default, so a host overrides only what
// it needs.
class Keel2ViewControllerDelegate {
 public:
  virtual ~Keel2ViewControllerDelegate() = default;

  virtual bool isMerge() const { return false; }
  // Whether the comparison is one file of several (a repository's window):
  // a change step past the last change then moves to the next file instead
  // of wrapping around.
  virtual bool changesFilesAtEnds() const { return false; }
  // Run after the step that asked for them has returned.
  virtual void goToNextFile() {}
  virtual void goToPreviousFile() {}
  // Whether loading selects the last change instead of the first.
  virtual bool takeOpensAtLastChange() const { return false; }
  // Run once a merge is loaded: by default the user's settings remember
  // that one has been shown.
  virtual void didOpenMergeTool();

  static inline const QString kHasOpenedMergeToolKey = QStringLiteral("hasOpenedMergeTool");
};

}  // namespace vantry
