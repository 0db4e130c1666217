/*
 * Finds what names a commit by comparing its id with the conflict sides and HEAD, and by asking
 * the reference manager for the tags and branches at that id. Entries are appended in display
 * order, so callers need not sort them.
 */
#include "GitKit/historyview/references/CommitReferences.h"

#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Tag.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "platform/ui/Localized.h"

namespace vantry {

namespace {

// An absent commit matches no id, so a missing side or HEAD adds no entry.
bool isCommit(const std::optional<Commit>& commit, const OID& oid) {
  return commit && commit->oid().rawValue() == oid.rawValue();
}

}  // namespace

QList<CommitReference> commitReferences(const ReferenceManager* references, const ConflictStatus* conflicts,
                                        const OID& oid, bool includeConflictReferences,
                                        bool includeNormalReferences) {
  using platform::ui::L;
  QList<CommitReference> result;
  if (includeConflictReferences && conflicts) {
    const auto state = conflicts->state();
    if (isCommit(state.ourCommit, oid))
      result.append({CommitReferenceKind::ours, L("references.ours", "OURS")});
    // Tested apart from ours and not as its alternative: a commit that is both sides gets both
    // entries.
    if (isCommit(state.theirCommit, oid))
      result.append({CommitReferenceKind::theirs, L("references.theirs", "THEIRS")});
  }
  if (includeNormalReferences && references) {
    if (isCommit(references->state().headCommit, oid))
      result.append({CommitReferenceKind::head, L("references.head", "HEAD")});
    for (const Tag& tag : references->tags(oid)) result.append({CommitReferenceKind::tag, tag.shortName()});
    for (const Branch& branch : references->localBranches(oid))
      result.append({CommitReferenceKind::localBranch, branch.shortName()});
    // The full name() is used here, where local branches use shortName(), so main and origin/main
    // at one commit stay distinct.
    for (const Branch& branch : references->remoteBranches(oid))
      result.append({CommitReferenceKind::remoteBranch, branch.name()});
  }
  return result;
}

}  // namespace vantry
