#pragma once

#include "GitCore/repository/ConflictMarkers.h"

#include <QString>

namespace vantry {

// True when either side already holds a conflict-marker line; then prints
// "WARN: found conflict marker in pre-merged content" once to stdout.
bool scanForConflictMarkers(const QString& left, const QString& right,
                            const ConflictMarkers& conflictMarkers);

}  // namespace vantry
