#pragma once

#include <QStringList>

#include <memory>

namespace vantry {

class CommitWrapper;
class Diff;

// The diff of a commit against its first parent (a root commit against the
// empty tree), limited to `pathspecs` (none: all paths), with binary patch
// data when asked and renames found when asked (never for a stash). A stash
// diffs its base tree against its merged index, with any untracked files it
// holds as additions. Runs under the lock. Throws DiffFailure when a tree or
// parent of the commit cannot be read (never diffed as empty: the root of
// a shallow clone alone diffs as a root) or libgit2 fails.
std::shared_ptr<Diff> checkedCommitDiff(const CommitWrapper& wrapper, bool showBinary,
                                        const QStringList& pathspecs, bool findRenames);
// The same, null (logged) on every failure.
std::shared_ptr<Diff> commitDiff(const CommitWrapper& wrapper, bool showBinary, const QStringList& pathspecs,
                                 bool findRenames);

}  // namespace vantry
