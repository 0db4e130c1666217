#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/IndexEntry.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "GitCore/repository/StateTracker.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class Repository;
class RepositoryController;
class RepositoryStatus;

// The unresolved conflicts of an index (ConflictStatus::State).
struct ConflictStatusState {
  int conflictCount = 0;
  QSet<QString> conflictedPaths;
  QSet<QString> nonMergeablePaths;
  QHash<QString, IndexEntryStatus> ourStatusForPath;
  QHash<QString, IndexEntryStatus> theirStatusForPath;
  std::optional<Commit> ourCommit;
  std::optional<Commit> theirCommit;
  // When the read of the index began: a change made to the index before it
  // is in the state, one made after may not be. Not part of equality.
  std::chrono::steady_clock::time_point readAt{};

  bool isConflicted(const QString& path) const { return conflictedPaths.contains(path); }
  bool isMergeableConflict(const QString& path) const {
    return conflictedPaths.contains(path) && !nonMergeablePaths.contains(path);
  }
  IndexEntryStatus ourStatus(const QString& path) const {
    return ourStatusForPath.value(path, IndexEntryStatus::upToDate);
  }
  IndexEntryStatus theirStatus(const QString& path) const {
    return theirStatusForPath.value(path, IndexEntryStatus::upToDate);
  }
  bool hasConflicts() const { return conflictCount > 0; }

  // The conflicts of the repository's index and the commits of both sides.
  // Runs off the main thread.
  static ConflictStatusState read(const Repository& repository);
  // The same, or none when `stop` answers true before every entry is
  // checked.
  static std::optional<ConflictStatusState> read(const Repository& repository,
                                                 const std::function<bool()>& stop);
  // Adds one conflict entry.
  void record(const std::optional<IndexEntry>& ancestor, const std::optional<IndexEntry>& ours,
              const std::optional<IndexEntry>& theirs, const Repository& repository);

  friend bool operator==(const ConflictStatusState& a, const ConflictStatusState& b) {
    return a.conflictCount == b.conflictCount && a.conflictedPaths == b.conflictedPaths &&
           a.nonMergeablePaths == b.nonMergeablePaths && a.ourStatusForPath == b.ourStatusForPath &&
           a.theirStatusForPath == b.theirStatusForPath && a.ourCommit == b.ourCommit &&
           a.theirCommit == b.theirCommit;
  }
};

// Tracks the conflicts of one repository's index. It recomputes when the
// index checksum changes (throttled to kThrottle) and on every
// scheduleUpdate() of the status.
class ConflictStatus
    : public StateTracker<ConflictStatusState, RepositoryControllerState, std::shared_ptr<Repository>> {
 public:
  static constexpr std::chrono::milliseconds kThrottle{100};

  static std::shared_ptr<ConflictStatus> make(
      const std::shared_ptr<RepositoryController>& repositoryController,
      std::shared_ptr<RepositoryStatus> repositoryStatus);
  ConflictStatus(const std::shared_ptr<RepositoryController>& repositoryController,
                 std::shared_ptr<RepositoryStatus> repositoryStatus);

  std::shared_ptr<RepositoryController> repositoryController() const { return m_repositoryController.lock(); }
  std::optional<RepositoryControllerState> currentInputState() const override;

 protected:
  std::shared_ptr<Repository> mainThreadContext() const override;
  std::optional<ConflictStatusState> createState(const RepositoryControllerState& input,
                                                 const std::shared_ptr<Repository>& repository) override;
  platform::Publisher<RepositoryControllerState> createStatePublisher() override;

 private:
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<RepositoryStatus> m_repositoryStatus;
};

}  // namespace vantry
