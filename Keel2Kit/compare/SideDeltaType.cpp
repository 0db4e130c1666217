/*
 * Finds how one path changed in a changeset by diffing the commit behind it, with unmodified as
 * the answer at each step that yields nothing.
 */
#include "Keel2Kit/compare/SideDeltaType.h"

#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/DeltaLite.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"

#include <memory>
#include <vector>

namespace vantry {

DeltaType sideDeltaType(const std::optional<Changeset>& changeset, const QString& path) {
  const std::optional<Commit> commit = changeset ? changeset->commit() : std::nullopt;
  if (!commit) return DeltaType::unmodified;
  const std::shared_ptr<Diff> diff = commitDiff(commit->wrap(false), true, QStringList{path}, false);
  // A diff that could not be made looks the same to the caller as no change.
  if (!diff) return DeltaType::unmodified;
  const std::vector<DeltaLite> deltas = diff->liteDeltas();
  return deltas.empty() ? DeltaType::unmodified : deltas.front().type;
}

}  // namespace vantry
