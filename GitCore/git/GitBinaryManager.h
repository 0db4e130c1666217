#pragma once

#include "GitCore/git/LibGitScope.h"
#include "platform/DispatchQueue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace vantry {

struct GitBinaryInfo {
  QString path;     // absolute
  QString version;  // without "git version"
  bool operator==(const GitBinaryInfo&) const = default;
};

// The usable git executables of this machine, the one in use first. The
// list lives on the manager's serial queue; the readers wait on that queue
// (so they see a discovery in progress through) and must not be called from
// it.
class GitBinaryManager {
 public:
  static const QString& preferredPathKey();           // "gitBinaryUserDefaultKey"
  static const QString& listDidUpdateNotification();  // "GitBinaryListDidUpdate"
  static const QStringList& defaultCandidatePaths();

  // The process-wide manager; its first discovery is queued when it is made.
  static GitBinaryManager& shared();

  // Queues a first discovery. Tests make managers of their own.
  GitBinaryManager();
  ~GitBinaryManager();
  GitBinaryManager(const GitBinaryManager&) = delete;
  GitBinaryManager& operator=(const GitBinaryManager&) = delete;

  // Called on the main queue each time a reader finds no usable git.
  void setPrompter(std::function<void()> prompter);

  QList<GitBinaryInfo> binaries() const;
  std::optional<QString> selectedBinaryPath() const;
  // Stores the preferred path (none removes it) and queues a fresh
  // discovery; a read made afterwards sees its result.
  void setSelectedBinaryPath(const std::optional<QString>& path);
  std::optional<QString> selectedBinaryVersion() const;
  // Empties the list and queues a fresh discovery.
  void refresh();

 private:
  // Runs on m_queue: appends what it finds and posts the notification.
  void discoverBinaries();

  // Held while the manager lives: its queue reads the git configuration,
  // and a read that had to set libgit2 up again while the process exits,
  // after the crypto library has cleaned up, would crash.
  LibGitScope m_libGit;
  mutable std::mutex m_prompterMutex;
  std::function<void()> m_prompter;
  QList<GitBinaryInfo> m_binaries;  // on m_queue only
  // Last, so that it is destroyed first and runs its queued work while the
  // other members still exist.
  mutable platform::DispatchQueue m_queue;
};

}  // namespace vantry
