/*
 * Defines the accessors of Logger and OSLog through two macros, which give each accessor a static
 * logger of its own; they differ in the subsystem, which is the running program's name for Logger
 * and a fixed literal for OSLog.
 */
#include "Utilities/Logging.h"

#include <cerrno>

namespace vantry {

namespace {

// Made once, on first use, safely from any thread, and never destroyed:
// worker threads that outlive main() (a leaked manager's queue) still log.
#define VANTRY_LOGGER(name, category)                                \
  const platform::Logger& Logger::name() {                           \
    static const platform::Logger* const logger =                    \
        new platform::Logger(subsystem(), QStringLiteral(category)); \
    return *logger;                                                  \
  }
// The subsystem has to be a string literal here, because QStringLiteral builds its text at compile
// time; larkspan and shell pass the same one and differ in category alone.
#define VANTRY_OSLOG(name, system, category)                                    \
  const platform::Logger& OSLog::name() {                                       \
    static const platform::Logger* const logger =                               \
        new platform::Logger(QStringLiteral(system), QStringLiteral(category)); \
    return *logger;                                                             \
  }
}  // namespace

const QString& Logger::subsystem() {
  // glibc takes this name from argv[0], after the last slash, and declares it through cerrno: a
  // start as /opt/bin/tool gives "tool", and a start through a link with another name changes the
  // subsystem.
  static const QString* const name = new QString(QString::fromLocal8Bit(program_invocation_short_name));
  return *name;
}

VANTRY_LOGGER(senders, "lk.senders")
VANTRY_LOGGER(performers, "lk.performers")
VANTRY_LOGGER(undoStack, "lk.undoStack")
VANTRY_LOGGER(process, "lk.process")
VANTRY_LOGGER(patchGenerator, "patchGenerator")
VANTRY_LOGGER(pathwarden, "pathwarden")
VANTRY_LOGGER(commitPatchGenerator, "commitPatchGenerator")
VANTRY_LOGGER(tollmere, "tollmere")
VANTRY_LOGGER(gantrel, "gantrel")

VANTRY_OSLOG(larkspan, "com.quendar.larkspan", "app")
VANTRY_OSLOG(shell, "com.quendar.larkspan", "Shell")
VANTRY_OSLOG(libgit, "com.quendar.larkspan", "LibGit")
VANTRY_OSLOG(patch, "com.quendar.larkspan", "Patch")
VANTRY_OSLOG(patchGen, "com.quendar.larkspan.PatchGenerator", "Diff")
VANTRY_OSLOG(commitPatchGen, "com.quendar.larkspan.CommitPatchGenerator", "Diff")
VANTRY_OSLOG(pathwarden, "com.quendar.larkspan.Pathwarden", "File Status")

}  // namespace vantry
