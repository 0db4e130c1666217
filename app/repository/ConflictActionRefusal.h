#pragma once

#include <QString>

namespace vantry {

// A resolve or revert of the conflict list that changed nothing, and why;
// the window words it.
struct ConflictActionRefusal {
  enum class Reason {
    notConflicted,      // resolved meanwhile outside the list
    operationEnded,     // the merge (or the operation that made the conflict) has ended
    changedWhileAsked,  // the file's row changed while the user was asked to agree
    alreadyConflicted,  // its conflict is back already
    noRecord,           // git keeps no record of the conflict to bring back
    indexLocked,        // git is changing the index at this moment
    failed,             // the repository refused; `detail` says why
  };
  QString relativePath;
  Reason reason = Reason::failed;
  // The lock file for indexLocked, the error's text for failed.
  QString detail;
};

}  // namespace vantry
