/*
 * Keeps the usable git executables in a list that is touched only on a serial queue. Construction
 * and each refresh queue a discovery that appends to the list, and a reader waits its turn on the
 * same queue, then takes the first entry as the binary in use. Prompts and change notifications go
 * to the main queue instead.
 */
#include "GitCore/git/GitBinaryManager.h"

#include "GitCore/git/ExecutableDiscovery.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace vantry {

const QString& GitBinaryManager::preferredPathKey() {
  static const QString key = QStringLiteral("gitBinaryUserDefaultKey");
  return key;
}

const QString& GitBinaryManager::listDidUpdateNotification() {
  static const QString name = QStringLiteral("GitBinaryListDidUpdate");
  return name;
}

const QStringList& GitBinaryManager::defaultCandidatePaths() {
  // Never destroyed: the shared manager's queue reads it until the end.
  static const QStringList* const paths =
      new QStringList{QStringLiteral("/usr/bin/git"), QStringLiteral("/usr/local/bin/git")};
  return *paths;
}

GitBinaryManager& GitBinaryManager::shared() {
  static GitBinaryManager* const manager = new GitBinaryManager();  // lives for the process
  return *manager;
}

GitBinaryManager::GitBinaryManager() : m_queue(QStringLiteral("com.quendar.larkspan.git-binary")) {
  // The job may start before the constructor returns; m_queue is the last member made, so the list
  // it fills already exists.
  m_queue.async([this] { discoverBinaries(); });
}

GitBinaryManager::~GitBinaryManager() = default;

void GitBinaryManager::setPrompter(std::function<void()> prompter) {
  std::lock_guard lock(m_prompterMutex);
  m_prompter = std::move(prompter);
}

QList<GitBinaryInfo> GitBinaryManager::binaries() const {
  return m_queue.syncResult([this] { return m_binaries; });
}

std::optional<QString> GitBinaryManager::selectedBinaryPath() const {
  const std::optional<QString> path = m_queue.syncResult([this]() -> std::optional<QString> {
    if (m_binaries.isEmpty()) return std::nullopt;
    return m_binaries.first().path;
  });
  if (!path) {
    // Copied under its mutex and posted once that is released; the caller gets its empty answer
    // without waiting for the prompt to run.
    std::function<void()> prompter;
    {
      std::lock_guard lock(m_prompterMutex);
      prompter = m_prompter;
    }
    if (prompter) platform::DispatchQueue::main().async(prompter);
  }
  return path;
}

void GitBinaryManager::setSelectedBinaryPath(const std::optional<QString>& path) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (path) {
    defaults.setValue(preferredPathKey(), *path);
  } else {
    defaults.remove(preferredPathKey());
  }
  // Queued after the preference is stored, so that the new discovery works from the new value.
  refresh();
}

std::optional<QString> GitBinaryManager::selectedBinaryVersion() const {
  return m_queue.syncResult([this]() -> std::optional<QString> {
    if (m_binaries.isEmpty()) return std::nullopt;
    return m_binaries.first().version;
  });
}

void GitBinaryManager::refresh() {
  m_queue.async([this] {
    // Cleared and refilled in one job, so no reader sees the gap between. Entries left in place
    // would keep their old order, and a newly preferred binary already listed would not move to
    // the front.
    m_binaries.clear();
    discoverBinaries();
  });
}

void GitBinaryManager::discoverBinaries() {
  static const ExecutableDiscoveryConstants* const constants =
      new ExecutableDiscoveryConstants{preferredPathKey(),
                                       QStringLiteral("/usr/bin/git"),
                                       defaultCandidatePaths(),
                                       std::nullopt,
                                       QStringLiteral("git"),
                                       QStringLiteral("git version"),
                                       "Path for Git binary does not exist: %@",
                                       "Failed to get Git binary version at: %@"};
  discoverExecutables(
      *constants,
      [this](const QString& path) {
        // Paths match by exact text: /usr/bin/git offered twice is found here, a link to it under
        // another name is not.
        return std::any_of(m_binaries.cbegin(), m_binaries.cend(),
                           [&](const GitBinaryInfo& info) { return info.path == path; });
      },
      [this](const QString& path, const QString& version) {
        m_binaries.append({path, version});
      });
  // Only the address identifies the poster; observers never own it.
  std::shared_ptr<void> object(static_cast<void*>(this), [](void*) {});
  // Posted without waiting: the main thread may be blocked in a reader on this queue, and waiting
  // for it here would stop both.
  platform::DispatchQueue::main().async(
      [object] { platform::NotificationCenter::defaultCenter().post(listDidUpdateNotification(), object); });
}

}  // namespace vantry
