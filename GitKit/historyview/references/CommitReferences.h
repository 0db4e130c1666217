#pragma once

#include "GitCore/git/OID.h"

#include <QList>
#include <QString>

namespace vantry {

class ConflictStatus;
class ReferenceManager;

// What names a commit in a chip or label.
enum class CommitReferenceKind { ours, theirs, head, tag, localBranch, remoteBranch };

struct CommitReference {
  CommitReferenceKind kind;
  // As shown: a tag's name, a local branch's name, a remote-tracking branch
  // with its remote ("origin/main"), or the localised side or "HEAD".
  QString title;

  friend bool operator==(const CommitReference&, const CommitReference&) = default;
};

// The references of the commit `oid`, read from the trackers' current state,
// in the order every reference row shows them: ours, theirs, HEAD, tags,
// local branches, remote-tracking branches, each list as its tracker keeps
// it. A missing tracker gives none of its references. Main thread.
QList<CommitReference> commitReferences(const ReferenceManager* references, const ConflictStatus* conflicts,
                                        const OID& oid, bool includeConflictReferences,
                                        bool includeNormalReferences);

}  // namespace vantry
