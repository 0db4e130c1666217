/*
 * Writes UTF-8 lines to standard output and flushes each one, so that a buffered pipe shows them
 * at once.
 */
#include "cli/VerboseLog.h"

#include <cstdio>
#include <cstdlib>

namespace vantry {

void printLine(const QString& message) {
  std::fputs((message + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void verboseLog(const QString& message) {
  const char* verbose = std::getenv("VANTRY_VERBOSE");
  if (verbose && *verbose) printLine(message);
}

}  // namespace vantry
