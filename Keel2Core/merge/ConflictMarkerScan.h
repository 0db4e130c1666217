#pragma once

#include "GitCore/repository/ConflictMarkers.h"

#include <QString>

namespace vantry {

// True when either side already holds a conflict-marker line; then prints
// the warning below once.
bool scanForConflictMarkers(const QString& left, const QString& right,
                            const ConflictMarkers& conflictMarkers);

// The same test without the warning, for a caller that warns only once the
// merge input it belongs to exists.
bool holdsConflictMarkers(const QString& left, const QString& right, const ConflictMarkers& conflictMarkers);

// What follows the start and end markers on the first lines of `text` that
// begin with them (" HEAD", say), as a conflict block is written again with
// them; empty where no such line is.
struct ConflictLabels {
  QString ours;
  QString theirs;
};
ConflictLabels conflictLabels(const QString& text, const ConflictMarkers& conflictMarkers);

// Prints "WARN: found conflict marker in pre-merged content" to stdout.
void warnOfConflictMarkers();

}  // namespace vantry
