#pragma once

#include "GitCore/git/ConflictSummaryReference.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace vantry {

class Repository;

// A path that would reach outside the repository's working tree.
class PathOutsideWorkTreeError : public std::runtime_error {
 public:
  explicit PathOutsideWorkTreeError(const QString& path);
};

// What a change of one path's conflict found. `made`: the change is in the
// index and the working tree. The others changed nothing: `notConflicted`
// (nothing to resolve: the path was resolved meanwhile, or never
// conflicted), `alreadyConflicted` (nothing to restore), `noRecord` (the
// index keeps no resolve-undo record of the path's conflict).
enum class ConflictChange { made, notConflicted, alreadyConflicted, noRecord };

// Resolving a conflicted path by keeping one side, and bringing a resolved
// conflict back. Each takes the repository lock and then the index lock
// file, reads the index afresh under it and decides from what it holds now,
// never from an earlier read. The first failure is thrown
// (IndexLockedError while git holds the index lock, LibGitError, a
// std::filesystem::filesystem_error for the working-tree file, or
// PathOutsideWorkTreeError) and leaves the index and the working-tree file
// as they were.

// Keeps `side`'s version: its file (with its mode: executable, or a symbolic
// link) replaces whatever is at the path, or the file is removed when that
// side deleted it; the path is then staged and the index written.
ConflictChange resolveConflict(const Repository& repository, const QString& path,
                               ConflictSummaryReference side);

// Re-creates the conflict stages of each path from the index's resolve-undo
// records and checks the file out with merge markers; one answer a path.
std::vector<ConflictChange> restoreConflicts(const Repository& repository, const QStringList& paths);
ConflictChange restoreConflict(const Repository& repository, const QString& path);

}  // namespace vantry
