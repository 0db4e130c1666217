#pragma once

#include "GitCore/diff/Delta.h"

#include <QString>

#include <vector>

namespace vantry {

// One folder row of the changed-files outline and the changed files under
// it, in the order of the list they came from.
struct DirectoryGroup {
  QString name;  // the folder part of the files' display paths; "" for the root folder
  std::vector<AnyLiteDelta> files;

  friend bool operator==(const DirectoryGroup& a, const DirectoryGroup& b) {
    return a.name == b.name && liteDeltaListsEqual(a.files, b.files);
  }

  // Groups in the order their folders first appear in `files`; the group
  // of the root folder, when there is one, first.
  static std::vector<DirectoryGroup> make(const std::vector<AnyLiteDelta>& files);
  // "(Root Path)" for the root folder; otherwise the folder's components
  // joined by "/" between narrow spaces.
  static QString displayName(const QString& name);
  // True when the numbers of groups, or else of files, differ by more than
  // 20: such a change is shown without row animations.
  static bool isLargeChange(const std::vector<DirectoryGroup>& from, const std::vector<DirectoryGroup>& to);
};

}  // namespace vantry
