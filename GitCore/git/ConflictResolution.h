#pragma once

#include "GitCore/git/ConflictSummaryReference.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vantry {

class Repository;

// A path that would reach outside the repository's working tree.
class PathOutsideWorkTreeError : public std::runtime_error {
 public:
  explicit PathOutsideWorkTreeError(const QString& path);
};

// Resolving a conflicted path by keeping one side, and bringing a resolved
// conflict back. The plain forms take the repository lock; the unlocked ones
// expect it held. The first failure is thrown (LibGitError, a
// std::filesystem::filesystem_error for the working-tree file, or
// PathOutsideWorkTreeError); what was done before it stays done. Without an
// index, or for a path without conflict, nothing happens.

// Keeps `side`'s version: its file (with its mode: executable, or a symbolic
// link) replaces whatever is at the path, or the file is removed when that
// side deleted it; the path is then staged and the index written.
void resolveConflict(const Repository& repository, const QString& path, ConflictSummaryReference side);
void unlockedResolveConflict(const Repository& repository, const QString& path,
                             ConflictSummaryReference side);

// Re-creates the conflict stages of each path from the index's resolve-undo
// records and checks the file out with merge markers. Paths without a
// record are skipped.
void restoreConflicts(const Repository& repository, const QStringList& paths);
void restoreConflict(const Repository& repository, const QString& path);
void unlockedRestoreConflicts(const Repository& repository, const QStringList& paths);

}  // namespace vantry
