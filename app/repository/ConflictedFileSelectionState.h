#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QHash>
#include <QString>

namespace vantry {

// The resolution record of one conflicted file of the conflict list. The
// two side setters keep the side rule: choosing one side clears the other
// unless the conflict can be merged, where both may be chosen together.
class ConflictedFileSelectionState {
 public:
  ConflictedFileSelectionState() = default;
  ConflictedFileSelectionState(QString relativePath, DeltaType ourStatus, DeltaType theirStatus,
                               bool isMergeable, bool isMergeToolOpen);

  // Relative to the working folder, "/" between components; names the row.
  QString relativePath;
  DeltaType ourStatus = DeltaType::unmodified;
  DeltaType theirStatus = DeltaType::unmodified;
  bool isResolved = false;
  // Resolved outside the list (git add on the command line, another tool):
  // the side choices then say nothing of how.
  bool isResolvedElsewhere = false;
  bool isMergeToolOpen = false;
  bool isMergeable = false;
  DeltaType type = DeltaType::conflicted;

  bool isOursSelected() const { return m_isOursSelected; }
  bool isTheirsSelected() const { return m_isTheirsSelected; }
  void setOursSelected(bool selected);
  void setTheirsSelected(bool selected);

  // The extension of the file's name ("txt" for "dir/a.txt"); empty for a
  // name without one, or whose only dot starts it.
  QString fileExtension() const;

  // Whether reverting this resolution discards work the list cannot bring
  // back (a merge tool's result, or one made outside the list), and so is
  // confirmed first.
  bool revertAsksFirst() const {
    return isResolved && (isResolvedElsewhere || m_isOursSelected == m_isTheirsSelected);
  }

  friend bool operator==(const ConflictedFileSelectionState& a,
                         const ConflictedFileSelectionState& b) = default;

 private:
  bool m_isOursSelected = false;
  bool m_isTheirsSelected = false;
};

size_t qHash(const ConflictedFileSelectionState& state, size_t seed = 0);

}  // namespace vantry
