#pragma once

#include "GitCore/git/Changeset.h"
#include "app/repository/RepositoryUsageSignal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Repository;

// What the repository window's main tab shows, derived from the selected
// changesets and the repository's conflicts.
struct RepositoryDocumentState {
  // The main tab shows the workspace (the conflict list).
  bool isShowingWorkspace = true;
  // Exactly two changesets are selected, so the main tab compares them.
  bool isShowingDiffTool = false;
  // The workspace changeset is among the selected ones.
  bool isWorkspaceSelected = true;
  std::int64_t numberOfConflicts = 0;

  // The conflict count rule: takes `count` (none without a controller or
  // conflict status, read as 0); conflicts that have just appeared switch to
  // the workspace, with a showCommitList signal when it was not showing.
  void applyConflictCount(std::optional<std::int64_t> count, std::int64_t previousCount,
                          const RepositoryUsageSink& send);
  // After a selection showed the workspace: no comparison, and a
  // showCommitList signal when it did not show before.
  void noteWorkspaceShown(bool wasShowingWorkspace, const RepositoryUsageSink& send);
  // The changeset rule on a selection, the workspace being the combined
  // local changes of `repository`.
  void apply(const std::vector<Changeset>& selectedChangesets, const std::shared_ptr<Repository>& repository,
             const RepositoryUsageSink& send);

  friend bool operator==(const RepositoryDocumentState& a, const RepositoryDocumentState& b) = default;
};

}  // namespace vantry
