#pragma once

#include <QStringList>

#include <memory>

namespace vantry {

class Diff;
class Repository;

// The diff from HEAD's tree to the working copy through the index, as the
// working-copy diff service computes it: a quick pre-scan finds the paths
// that can differ at all, and libgit2 then compares exactly those paths
// (a literal pathspec) instead of every tracked file. Untracked files are
// included with their content, submodules ignored, renames found among
// them; an untracked folder nested too deep for libgit2 to walk is one
// untracked delta, as git lists it; a subtree of HEAD that cannot be read
// is one unreadable delta carrying its failure (ReadableTree), and the
// paths in it are not compared. Null when the calling task is
// cancelled during the pre-scan or libgit2 gives no diff; throws
// LibGitError when the diff cannot be built, DiffFailure when HEAD's commit
// or tree or the index cannot be read (never diffed from the empty tree),
// and IndexFormError for an index in a form libgit2 does not read.
std::shared_ptr<Diff> workspaceDiff(const std::shared_ptr<Repository>& repository);

// The paths that can differ between HEAD, the index and the work tree,
// relative to the working directory: everything staged; every tracked file
// that is gone, conflicted, or whose size, mode, times, inode or owner
// differ from its index entry, or that was written in the same second as
// the index (its content decides); every untracked file, and every folder
// that holds no tracked file (with a trailing "/"), together with one
// tracked path of each folder they lie in (libgit2 matches the list against
// the index too, and takes a folder none of whose tracked paths it holds
// for untracked). Submodule folders are never untracked. An empty list means
// "compare everything" (also after a cancellation, or for a path that is
// not UTF-8). Throws DiffFailure when HEAD's commit or tree cannot be
// read, and fails no other way. Call it without holding the repository lock
// where possible: the file-system scan runs on several threads.
QStringList workspaceCandidatePaths(const std::shared_ptr<Repository>& repository);

// The working-copy diff restricted to `candidatePaths` (all paths when
// empty), an untracked folder too deep to walk among them listed whole.
// Takes the repository lock; throws LibGitError, and DiffFailure as
// workspaceDiff(repository) does.
std::shared_ptr<Diff> workspaceDiff(const std::shared_ptr<Repository>& repository,
                                    const QStringList& candidatePaths);

}  // namespace vantry
