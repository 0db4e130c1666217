#pragma once

#include "GitCore/repository/ReferenceManagerState.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "GitCore/repository/StateTracker.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

class Rebase;
class ReferenceManager;
class RepositoryController;

// The progress of a rebase in progress (RebaseTracker::State): step `next`
// of `last`, counted from 1.
struct RebaseTrackerState {
  std::int64_t next = 0;
  std::int64_t last = 0;
  std::optional<QString> headName;
  std::optional<QString> ontoName;
  bool isActive = false;

  static RebaseTrackerState inactive() { return {}; }
  // From libgit2's rebase: `last` is its number of operations.
  static RebaseTrackerState fromRebase(const Rebase& rebase);

  // "Rebasing %@ onto %@(%d of %d)", or "Rebasing…" and the progress
  // without both names; none when inactive.
  std::optional<QString> summary() const;
  // "(%d of %d)"; none when `last` is 0 or less.
  std::optional<QString> progressText() const;

  friend bool operator==(const RebaseTrackerState& a, const RebaseTrackerState& b) = default;
};

struct RebaseTrackerInputState {
  RepositoryControllerState repositoryState;
  ReferenceManagerState referenceState;
};

// Follows a rebase in progress through libgit2's rebase, else through git's
// progress files in "rebase-apply" or "rebase-merge".
class RebaseTracker
    : public StateTracker<RebaseTrackerState, RebaseTrackerInputState, std::shared_ptr<Repository>> {
 public:
  using State = RebaseTrackerState;
  using InputState = RebaseTrackerInputState;

  static std::shared_ptr<RebaseTracker> make(
      const std::shared_ptr<RepositoryController>& repositoryController,
      const std::shared_ptr<ReferenceManager>& referenceManager);
  RebaseTracker(const std::shared_ptr<RepositoryController>& repositoryController,
                const std::shared_ptr<ReferenceManager>& referenceManager);

  // The state from git's progress files; inactive whenever one is missing.
  static RebaseTrackerState stateFromProgressFiles(const std::shared_ptr<Repository>& repository,
                                                   const RebaseTrackerInputState& input);
  // The trimmed text of the first readable file of `names` in `folder`;
  // none when none is readable.
  static std::optional<QString> readFirstFile(const QStringList& names, const QString& folder);

 protected:
  std::shared_ptr<Repository> mainThreadContext() const override;
  std::optional<RebaseTrackerState> createState(const RebaseTrackerInputState& input,
                                                const std::shared_ptr<Repository>& repository) override;
  platform::Publisher<RebaseTrackerInputState> createStatePublisher() override;

 private:
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::weak_ptr<ReferenceManager> m_referenceManager;
};

}  // namespace vantry
