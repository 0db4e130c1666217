/*
 * Works out what the main tab shows from two inputs, the conflict count and the selected
 * changesets. Both paths compare the old flag with the new situation, so a usage signal goes out
 * on a switch to the workspace and not on a repeat.
 */
#include "app/repository/RepositoryDocumentState.h"

#include <algorithm>

namespace vantry {

namespace {

void sendShowCommitList(const RepositoryUsageSink& send, std::int64_t count) {
  if (send)
    send({repositoryUsage::kShowCommitList,
          {{repositoryUsage::kNumberOfConflictedFiles, QString::number(count)}}});
}

}  // namespace

void RepositoryDocumentState::applyConflictCount(std::optional<std::int64_t> count,
                                                 std::int64_t previousCount,
                                                 const RepositoryUsageSink& send) {
  numberOfConflicts = count.value_or(0);
  // Only a step from 0 to at least 1 switches the tab: 0 to 3 does, 3 to 5 just stores 5. A
  // missing count is stored as 0, so conflicts read after it count as new.
  if (!count || previousCount != 0 || *count < 1) return;
  if (!isShowingWorkspace) sendShowCommitList(send, *count);
  isShowingWorkspace = true;
  isShowingDiffTool = false;
}

void RepositoryDocumentState::noteWorkspaceShown(bool wasShowingWorkspace, const RepositoryUsageSink& send) {
  if (!isShowingWorkspace) return;
  isShowingDiffTool = false;
  if (!wasShowingWorkspace) sendShowCommitList(send, numberOfConflicts);
}

void RepositoryDocumentState::apply(const std::vector<Changeset>& selectedChangesets,
                                    const std::shared_ptr<Repository>& repository,
                                    const RepositoryUsageSink& send) {
  const Changeset workspace = Changeset::localCombined(repository);
  isWorkspaceSelected =
      std::find(selectedChangesets.begin(), selectedChangesets.end(), workspace) != selectedChangesets.end();
  const bool wasShowingWorkspace = isShowingWorkspace;
  isShowingWorkspace = selectedChangesets.size() == 1 && selectedChangesets.front() == workspace;
  noteWorkspaceShown(wasShowingWorkspace, send);
  // The workspace plus one commit is a comparison, though isWorkspaceSelected stays true; none or
  // three selected show neither.
  isShowingDiffTool = selectedChangesets.size() == 2;
  if (isShowingDiffTool) isShowingWorkspace = false;
}

}  // namespace vantry
