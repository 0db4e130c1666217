/*
 * Keeps the list of gpg programs found on this machine, with their versions, and tells listeners
 * when it changes. Discovery, refreshes and changes of the feature toggle are queued on m_queue,
 * and readers of the list go through the same queue. The first entry counts as the selected one;
 * setBinaries() copies its version to a slot with a queue of its own. The notification is posted
 * from the main queue.
 */
#include "GitCore/git/GPGBinaryManager.h"

#include "GitCore/git/ExecutableDiscovery.h"
#include "Utilities/Feature.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace vantry {

namespace {

platform::DispatchQueue& selectedVersionQueue() {
  static platform::DispatchQueue* const queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.gpgSelectedVersionQueue"));
  return *queue;
}

std::optional<QString>& selectedVersionSlot() {
  // On selectedVersionQueue() only, whose worker outlives main(): never
  // destroyed.
  static auto* const version = new std::optional<QString>();
  return *version;
}

}  // namespace

// The key under which the preferred path is stored; changing the string would lose the choice
// already saved.
const QString& GPGBinaryManager::preferredPathKey() {
  static const QString key = QStringLiteral("gpgBinaryUserDefaultKey");
  return key;
}

const QString& GPGBinaryManager::listDidUpdateNotification() {
  static const QString name = QStringLiteral("GPGBinaryListDidUpdate");
  return name;
}

const QStringList& GPGBinaryManager::defaultCandidatePaths() {
  // Never destroyed: the shared manager's queue reads it until the end.
  static const QStringList* const paths = new QStringList{QStringLiteral("/usr/local/bin/gpg")};
  return *paths;
}

GPGBinaryManager& GPGBinaryManager::shared() {
  // Work queued with a bare this pointer stays valid because the manager is never destroyed.
  static GPGBinaryManager* const manager = new GPGBinaryManager();  // lives for the process
  return *manager;
}

GPGBinaryManager::GPGBinaryManager() : m_queue(QStringLiteral("com.quendar.larkspan.GPGBinaryManager")) {
  // Queued, so the constructor returns before anything is found.
  m_queue.async([this] { discoverBinaries(); });
  // Called on the writing thread, often the main one: the discovery runs
  // programs, so it is only queued.
  m_featureToggle = platform::UserDefaults::standard().observe(
      Feature(Feature::gpg).defaultsKey(),
      [this](const QVariant&) { m_queue.async([this] { followFeatureToggle(); }); });
}

GPGBinaryManager::~GPGBinaryManager() = default;

QList<GPGBinaryInfo> GPGBinaryManager::binaries() const {
  return m_queue.syncResult([this] { return m_binaries; });
}

std::optional<QString> GPGBinaryManager::firstBinaryPath() const {
  // Copies the path out on the queue, so no reference into the list escapes to the caller's
  // thread.
  return m_queue.syncResult([this]() -> std::optional<QString> {
    if (m_binaries.isEmpty()) return std::nullopt;
    return m_binaries.first().path;
  });
}

// Does not touch the list itself. The preference is stored before refresh(), because the discovery
// is handed this key and has to find the new value; no path removes the preference.
void GPGBinaryManager::setFirstBinaryPath(const std::optional<QString>& path) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (path) {
    defaults.setValue(preferredPathKey(), *path);
  } else {
    defaults.remove(preferredPathKey());
  }
  refresh();
}

void GPGBinaryManager::refresh() {
  m_queue.async([this] {
    // Emptied first, because discovery appends and reports paths already listed as known; an old
    // entry would otherwise keep its place and version. Until a program is found, the selected
    // version is empty too.
    setBinaries({});
    discoverBinaries();
  });
}

// Has a queue apart from m_queue, so a reader does not wait behind a discovery that is running
// programs.
std::optional<QString> GPGBinaryManager::selectedVersion() {
  return selectedVersionQueue().syncResult([] { return selectedVersionSlot(); });
}

void GPGBinaryManager::publishSelectedVersion(std::optional<QString> version) {
  selectedVersionQueue().sync([&] { selectedVersionSlot() = std::move(version); });
}

// The list is replaced only through here, which keeps the published version in step with the first
// entry. If a program of version 2.2 is found and then one of 2.4, the published version stays
// 2.2.
void GPGBinaryManager::setBinaries(QList<GPGBinaryInfo> binaries) {
  m_binaries = std::move(binaries);
  publishSelectedVersion(m_binaries.isEmpty() ? std::nullopt
                                              : std::optional<QString>(m_binaries.first().version));
}

// Compares with the toggle as the last discovery saw it. Going from off to on, discoverBinaries()
// fills the list and posts the notification.
void GPGBinaryManager::followFeatureToggle() {
  // A write that keeps the toggle as it was changes nothing.
  if (Feature(Feature::gpg).isOn() == m_discoveredWhileOn) return;
  // Must be done here: with the toggle off, discoverBinaries() returns without touching the list.
  setBinaries({});
  discoverBinaries();
  // Emptied by turning the toggle off: those who read the list hear of it too.
  if (!m_discoveredWhileOn) postListDidUpdate();
}

void GPGBinaryManager::postListDidUpdate() {
  // The deleter does nothing: the pointer only identifies the sender to listeners and must not
  // free the manager.
  std::shared_ptr<void> object(static_cast<void*>(this), [](void*) {});
  platform::DispatchQueue::main().async(
      [object] { platform::NotificationCenter::defaultCenter().post(listDidUpdateNotification(), object); });
}

void GPGBinaryManager::discoverBinaries() {
  // Recorded even when off, since followFeatureToggle() measures the next change against it.
  m_discoveredWhileOn = Feature(Feature::gpg).isOn();
  if (!m_discoveredWhileOn) return;
  static const ExecutableDiscoveryConstants* const constants =
      new ExecutableDiscoveryConstants{preferredPathKey(),
                                       QStringLiteral("/usr/local/bin/gpg"),
                                       defaultCandidatePaths(),
                                       QStringLiteral("gpg.program"),
                                       QStringLiteral("gpg"),
                                       QStringLiteral("gpg (GnuPG)"),
                                       "Path for GPG binary does not exist: %@",
                                       "Failed to get GPG binary version at: %@"};
  discoverExecutables(
      *constants,
      [this](const QString& path) {
        // Tells the discovery that a path is already listed, so the same program need not appear
        // twice.
        return std::any_of(m_binaries.cbegin(), m_binaries.cend(),
                           [&](const GPGBinaryInfo& info) { return info.path == path; });
      },
      [this](const QString& path, const QString& version) {
        // Grows a copy and passes it through setBinaries(), so the first program found publishes
        // its version at once.
        QList<GPGBinaryInfo> grown = m_binaries;
        grown.append({path, version});
        setBinaries(std::move(grown));
      });
  // Posted once for a discovery, not for each program, and also when none was found.
  postListDidUpdate();
}

}  // namespace vantry
