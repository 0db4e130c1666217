#pragma once

#include "GitCore/git/LibGitScope.h"
#include "platform/DispatchQueue.h"
#include "platform/Subscription.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

struct GPGBinaryInfo {
  QString path;     // absolute
  QString version;  // without "gpg (GnuPG)"
  bool operator==(const GPGBinaryInfo&) const = default;
};

// The usable gpg executables, the one in use first, found only while the
// feature toggle "gpg" is on; turning the toggle on or off looks again. Its
// operations run one at a time on its own queue: the readers wait for them,
// the changes are queued in order.
class GPGBinaryManager {
 public:
  static const QString& preferredPathKey();           // "gpgBinaryUserDefaultKey"
  static const QString& listDidUpdateNotification();  // "GPGBinaryListDidUpdate"
  static const QStringList& defaultCandidatePaths();

  // The process-wide manager; its first discovery is queued when it is made.
  static GPGBinaryManager& shared();

  GPGBinaryManager();
  ~GPGBinaryManager();
  GPGBinaryManager(const GPGBinaryManager&) = delete;
  GPGBinaryManager& operator=(const GPGBinaryManager&) = delete;

  QList<GPGBinaryInfo> binaries() const;
  std::optional<QString> firstBinaryPath() const;
  // Stores the preferred path (none removes it), empties the list and
  // discovers again.
  void setFirstBinaryPath(const std::optional<QString>& path);
  void refresh();

  // The version of the first entry of the list that changed last, readable
  // from any thread.
  static std::optional<QString> selectedVersion();

 private:
  void discoverBinaries();     // on m_queue
  void followFeatureToggle();  // on m_queue
  void postListDidUpdate();
  void setBinaries(QList<GPGBinaryInfo> binaries);
  static void publishSelectedVersion(std::optional<QString> version);

  // Held while the manager lives: its queue reads the git configuration,
  // and a read that had to set libgit2 up again while the process exits,
  // after the crypto library has cleaned up, would crash.
  LibGitScope m_libGit;
  QList<GPGBinaryInfo> m_binaries;          // on m_queue only
  bool m_discoveredWhileOn = false;         // on m_queue only
  mutable platform::DispatchQueue m_queue;  // destroyed before what its work uses
  platform::Subscription m_featureToggle;   // last: queues no more work once gone
};

}  // namespace vantry
