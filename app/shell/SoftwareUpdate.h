#pragma once

#include <QString>

#include <vector>

namespace platform {
class UserDefaults;
}

namespace vantry::app {

class CommandLineToolInstallation;

// The application's update hooks. On this system the package manager
// installs new versions: nothing is downloaded or run here. A check for
// updates records the feed it would ask, with the values it would send, and
// tells the user where updates come from. Main thread only.
class SoftwareUpdate {
 public:
  // One value sent to the feed with the system profile, and the wording
  // under which it is shown to the user.
  struct FeedParameter {
    QString key;
    QString value;
    QString displayKey;
    QString displayValue;
    bool operator==(const FeedParameter&) const = default;
  };

  // The host of the feed is a setting.
  static inline const QString kFeedHostKey = QStringLiteral("updateFeedHost");
  static inline const QString kOptOutKey = QStringLiteral("optOutAnalyitcsData");

  SoftwareUpdate(platform::UserDefaults& defaults, const CommandLineToolInstallation& commandLineTool);

  // "https://" + the feed host + "/vantry".
  QString feedAddress() const;
  // Whether the system profile goes with a check: not when the user opted
  // out of usage analytics.
  bool sendsSystemProfile() const;
  // With the profile: the count of resolved files and the command-line
  // tool's state, read afresh; without it, none (nothing is read).
  std::vector<FeedParameter> feedParameters(bool sendingSystemProfile) const;

  // The user's "Check for Updates…": logs the feed and what would go to it,
  // and shows that the system's package manager brings new versions.
  void checkForUpdates() const;

 private:
  platform::UserDefaults& m_defaults;
  const CommandLineToolInstallation& m_commandLineTool;
};

}  // namespace vantry::app
