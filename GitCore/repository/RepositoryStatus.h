#pragma once

#include "GitCore/repository/RepositoryControllerState.h"
#include "Utilities/DidSet.h"
#include "Utilities/FSEventsWatcher.h"
#include "Utilities/FileEvent.h"
#include "platform/DispatchQueue.h"
#include "platform/Published.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Repository;
class RepositoryController;

// The status tracker of one open repository (RepositoryController::Status):
// it watches the working copy and the git folders, counts relevant changes
// per kind, and rebuilds and publishes the state snapshot for each throttled
// counter change and for every scheduleUpdate(), one build at a time: what
// asks meanwhile is served by one more build when it ends. Made, used and
// released on the main thread.
class RepositoryStatus : public std::enable_shared_from_this<RepositoryStatus> {
 public:
  // Sorts batches of file events into git-folder and working-tree changes,
  // one batch at a time, on its own serial queue.
  class Watcher {
   public:
    Watcher();
    void handle(std::vector<FileEvent> events, std::shared_ptr<RepositoryStatus> status,
                std::shared_ptr<Repository> repository);

   private:
    platform::DispatchQueue m_queue;
  };

  static constexpr std::chrono::milliseconds kFilesystemThrottle{1000};
  static constexpr std::chrono::milliseconds kDotGitThrottle{500};

  // Starts watching and the first update; null when the controller has no
  // repository.
  static std::shared_ptr<RepositoryStatus> make(
      const std::shared_ptr<RepositoryController>& repositoryController);
  ~RepositoryStatus();
  RepositoryStatus(const RepositoryStatus&) = delete;
  RepositoryStatus& operator=(const RepositoryStatus&) = delete;

  std::shared_ptr<RepositoryController> repositoryController() const { return m_repositoryController.lock(); }

  // Whether the references list submodules; off unless switched on. Main
  // thread.
  bool includeSubmodules() const { return m_includeSubmodules; }
  void setIncludeSubmodules(bool include) { m_includeSubmodules = include; }

  const RepositoryControllerState& state() const { return m_state.wrappedValue(); }
  // Whether state() is a built snapshot yet, not the placeholder.
  bool hasBuiltState() const { return m_hasBuiltState; }
  // The current state at once, then every assignment (equal ones too).
  platform::Publisher<RepositoryControllerState> statePublisher() const {
    return m_state.projectedValue().publisher();
  }

  std::uint64_t forcedUpdateCount() const { return m_forcedUpdateCount.value(); }
  std::uint64_t filesystemUpdateCount() const { return m_filesystemUpdateCount.value(); }
  std::uint64_t dotGitFilesystemUpdateCount() const { return m_dotGitFilesystemUpdateCount.value(); }
  platform::Publisher<std::uint64_t> forcedUpdateCountPublisher() const {
    return m_forcedUpdateCount.publisher();
  }
  platform::Publisher<std::uint64_t> filesystemUpdateCountPublisher() const {
    return m_filesystemUpdateCount.publisher();
  }
  platform::Publisher<std::uint64_t> dotGitFilesystemUpdateCountPublisher() const {
    return m_dotGitFilesystemUpdateCount.publisher();
  }

  // Asks for an update now, and brings the conflict status up to date.
  void scheduleUpdate();
  void pauseWatching();
  void resumeWatching();
  // False while paused: a change made meanwhile is never reported.
  bool isWatchingFiles() const { return m_fileWatcher.isRunning(); }

  // The paths watched: the working copy, and the git and common folders
  // where they lie outside it.
  const std::optional<QStringList>& watchedPaths() const { return m_fileWatcher.watchingPaths(); }

  // Classification of one batch as the watcher does it; answers (git folder
  // changed, working tree changed). Runs on any thread but the main one
  // when the repository is busy there.
  static std::pair<bool, bool> classify(const std::vector<FileEvent>& events, const Repository& repository);

 private:
  RepositoryStatus() = default;
  void startWatching(const QStringList& paths);
  void buildPipeline();
  void runUpdate();
  void raiseCounters(bool dotGit, bool workingTree);

  std::weak_ptr<RepositoryController> m_repositoryController;
  bool m_includeIgnoredFiles = false;
  bool m_includeSubmodules = false;
  DidSet<RepositoryControllerState> m_state{RepositoryControllerState()};
  platform::Published<std::uint64_t> m_forcedUpdateCount{0};
  platform::Published<std::uint64_t> m_filesystemUpdateCount{0};
  platform::Published<std::uint64_t> m_dotGitFilesystemUpdateCount{0};
  FSEventsWatcher m_fileWatcher;
  std::shared_ptr<Watcher> m_watcher = std::make_shared<Watcher>();
  std::optional<platform::Subscription> m_updater;
  std::optional<platform::Subscription> m_repositoryUpdater;
  bool m_isBuilding = false;
  bool m_hasBuiltState = false;
  bool m_buildWanted = false;
};

}  // namespace vantry
