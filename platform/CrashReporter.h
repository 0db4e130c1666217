#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace platform {

// One trail message of the crash reporter. Levels are numbered none 0,
// debug 1, info 2, warning 3, error 4, fatal 5.
struct Breadcrumb {
  QString message;
  unsigned level = 0;
  std::optional<QString> category;  // absent, never empty, when not given
  QString type;
  QDateTime timestamp;
};

// The local crash reporter: breadcrumbs are kept in a bounded ring in memory
// and written to a report file when the process dies of a fatal signal.
// Nothing leaves the machine.
class CrashReporter {
 public:
  static constexpr std::size_t kCapacity = 200;

  // Adds `crumb` to the trail, dropping the oldest when the ring is full.
  // Any thread; the timestamp is set when it is null.
  static void addBreadcrumb(Breadcrumb crumb);

  // The trail, oldest first.
  static std::vector<Breadcrumb> breadcrumbs();
  static void clearBreadcrumbs();

  // Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that
  // append the trail to `reportPath` and then let the signal end the process.
  // Later calls change the path.
  static void start(const QString& reportPath);

  // The report the previous run left at `reportPath` when it died, moved
  // aside (beside it, named by the time it was found) so that the next
  // launch does not count it again; none when that run did not crash.
  static std::optional<QString> takePreviousReport(const QString& reportPath);
  // Adds what the user said about a crash to its kept report. False when
  // the report could not be written; the report is never left half-written.
  static bool attachUserFeedback(const QString& report, const QString& name, const QString& email,
                                 const QString& comments);
};

}  // namespace platform
