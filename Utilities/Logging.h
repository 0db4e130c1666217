#pragma once

#include "platform/Log.h"

#include <QString>

#include <optional>
#include <string_view>

namespace vantry {

// The structured loggers of the process. They share one subsystem, the name
// of the running executable; each is made on first use.
struct Logger {
  static const platform::Logger& senders();
  static const platform::Logger& performers();
  static const platform::Logger& undoStack();
  static const platform::Logger& process();
  static const platform::Logger& patchGenerator();
  static const platform::Logger& pathwarden();
  static const platform::Logger& commitPatchGenerator();
  static const platform::Logger& tollmere();
  static const platform::Logger& gantrel();
  // The shared subsystem of the loggers above.
  static const QString& subsystem();
};

// The log handles with fixed subsystems.
struct OSLog {
  static const platform::Logger& larkspan();
  static const platform::Logger& shell();
  static const platform::Logger& libgit();
  static const platform::Logger& patch();
  static const platform::Logger& patchGen();
  static const platform::Logger& commitPatchGen();
  static const platform::Logger& pathwarden();
};

// Writes one error entry to `log`, or to OSLog::larkspan() without one.
// `format` is the log's printf-like format (platform::formatLogMessage): a
// text placeholder ("%@" or "%s") shows its argument only when marked
// "{public}" or while private arguments are shown.
template <class... Args>
void logError(const platform::Logger* log, std::string_view format, const Args&... args) {
  (log ? *log : OSLog::larkspan()).log(platform::LogLevel::error, format, {platform::LogArgument(args)...});
}

// The same at debug level.
template <class... Args>
void logDebug(const platform::Logger* log, std::string_view format, const Args&... args) {
  (log ? *log : OSLog::larkspan()).log(platform::LogLevel::debug, format, {platform::LogArgument(args)...});
}

// Writes to OSLog::shell() at `type`.
template <class... Args>
void logShell(platform::LogLevel type, std::string_view format, const Args&... args) {
  OSLog::shell().log(type, format, {platform::LogArgument(args)...});
}

}  // namespace vantry
