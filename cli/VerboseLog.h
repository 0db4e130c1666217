#pragma once

#include <QString>

namespace vantry {

// Prints `message` as one line on standard output when VANTRY_VERBOSE is
// set and not empty.
void verboseLog(const QString& message);

// Prints `message` as one line on standard output, always.
void printLine(const QString& message);

}  // namespace vantry
