#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vantry {

class DifftoolOptions;

// The flows of the subcommands. Each answers the tool's exit status; a
// failure is thrown and reported by main as "Error: " and its description.
class Subcommands {
 public:
  // The longest a merge session waits for its outcome.
  static constexpr std::chrono::hours kMergeSessionWait{24};
  // The exit status of a merge that ended without an outcome in time.
  static constexpr int kNotResolvedStatus = 253;

  static int open(const std::optional<QString>& repo);
  static int compare(const QStringList& files);
  static int diff(const std::optional<QString>& repo, const QString& revspecA,
                  const std::optional<QString>& revspecB, const QStringList& paths, bool separated);
  static int merge(const QString& file);
  static int mergetool(const QString& merged);
  static int difftool(const QString& local, const QString& remote, const QString& merged);

  // Creates the merge session, hands it over to the application of `home`
  // (as ApplicationLauncher takes it) and waits; the status watcher normally
  // ends the process with the outcome.
  static int startMergeSession(const QString& file, const std::optional<QString>& home,
                               std::chrono::milliseconds wait = std::chrono::milliseconds(kMergeSessionWait));
  static int handOffDifftoolSession(const DifftoolOptions& options);
};

}  // namespace vantry
