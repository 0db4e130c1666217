#pragma once

#include <QString>

#include <vector>

namespace platform {
class UserDefaults;
}

namespace vantry::app {

class CommandLineToolInstallation;

// The application's update hooks. Nothing is downloaded or run here: new
// versions come from the system's package manager or from a newer build of
// the source, as this copy was installed. A check for updates records the
// feed it would ask, with the values it would send, and tells the user
// where updates come from. Main thread only.
class SoftwareUpdate {
 public:
  // How the running copy came to be where it is.
  struct Installation {
    enum class Kind {
      package,      // a file of a package the system's package manager installed
      buildFolder,  // the build folder of the source it was built from
      fromSource,   // installed into a folder of its own from a build of the source
    };
    Kind kind;
    QString where;  // the package's name, the build folder or the installation's folder
  };
  // The package records of dpkg: one "<package>.list" of installed paths a
  // package.
  static inline const QString kPackageRecords = QStringLiteral("/var/lib/dpkg/info");
  // `executable` is an absolute path with its links resolved, as the
  // running executable's. Only a file under /usr (not /usr/local) can be a
  // package's; the records are read only then.
  static Installation installationOf(const QString& executable,
                                     const QString& packageRecords = kPackageRecords);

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
  // and tells where new versions of the running copy come from.
  void checkForUpdates() const;

 private:
  platform::UserDefaults& m_defaults;
  const CommandLineToolInstallation& m_commandLineTool;
};

}  // namespace vantry::app
