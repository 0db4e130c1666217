/*
 * Applies the document's reactions to repository and selection events, all through the host
 * interface. The state rules read a copy of the state, let RepositoryDocumentState work out the
 * change, and write the copy back with setState. Work on the info tab and the commit inspector is
 * queued on the main queue, where the host may be gone by the time it runs. The remaining
 * functions compare or inspect selections and send usage signals without changing the state.
 */
#include "app/repository/RepositoryStateRules.h"

#include "GitCore/diff/DiffContext.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"

#include <QSet>

#include <algorithm>

namespace vantry {

namespace {

RepositoryUsageSignal withExtension(const QString& action, const ConflictedFileSelectionState& state) {
  return {action, {{repositoryUsage::kFileExtension, state.fileExtension()}}};
}

}  // namespace

// Keeps "not known" apart from zero: without a controller or a conflict status there is no value,
// and applyConflictCount then never switches the tab.
std::optional<std::int64_t> RepositoryStateRules::conflictCount(const RepositoryStateRulesHost& host) {
  const std::shared_ptr<RepositoryController> controller = host.repositoryController();
  if (!controller || !controller->conflictStatus()) return std::nullopt;
  return controller->conflictStatus()->state().conflictCount;
}

void RepositoryStateRules::refresh(RepositoryStateRulesHost& host) {
  if (const std::shared_ptr<RepositoryController> controller = host.repositoryController();
      controller && controller->status())
    controller->status()->scheduleUpdate();
  RepositoryDocumentState state = host.state();
  // The old count is passed by value, so applyConflictCount can overwrite the field and still
  // compare against it.
  state.applyConflictCount(conflictCount(host), state.numberOfConflicts,
                           [&](const RepositoryUsageSignal& signal) { host.sendUsageSignal(signal); });
  host.setState(state);
}

void RepositoryStateRules::conflictsChanged(RepositoryStateRulesHost& host, bool hasConflicts) {
  const auto send = [&](const RepositoryUsageSignal& signal) { host.sendUsageSignal(signal); };
  if (hasConflicts) {
    RepositoryDocumentState state = host.state();
    // The signal carries the count stored so far, since the new one is read further down. It must
    // be sent before the flag is set, or the test would never see the old value.
    if (!state.isShowingWorkspace)
      send({repositoryUsage::kShowCommitList,
            {{repositoryUsage::kNumberOfConflictedFiles, QString::number(state.numberOfConflicts)}}});
    state.isShowingWorkspace = true;
    state.isShowingDiffTool = false;
    host.setState(state);
    // Moves the history to the merge heads after the state is written, so whatever reacts to the
    // new source finds the workspace already showing.
    if (ChangesetContext* context = host.historyContext())
      context->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::MergeHeads{}));
  }
  // Reads the state again, because setState runs the document's reactions and the earlier copy
  // could undo what they changed. With the workspace flag still set, applyConflictCount sends no
  // second signal.
  RepositoryDocumentState state = host.state();
  state.applyConflictCount(conflictCount(host), state.numberOfConflicts, send);
  host.setState(state);
}

void RepositoryStateRules::selectedChangesetsChanged(RepositoryStateRulesHost& host,
                                                     const std::vector<Changeset>& selection) {
  const std::shared_ptr<RepositoryController> controller = host.repositoryController();
  // Without a repository there is no workspace changeset to compare with, so the state is left as
  // it was.
  if (!controller || !controller->repository()) return;
  RepositoryDocumentState state = host.state();
  state.apply(selection, controller->repository(),
              [&](const RepositoryUsageSignal& signal) { host.sendUsageSignal(signal); });
  host.setState(state);
}

void RepositoryStateRules::postCommitInspectorUpdate(const std::weak_ptr<RepositoryStateRulesHost>& host) {
  // The post goes out even when the host is gone, then with a null object.
  const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock();
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate,
      strong ? strong->notificationObject() : nullptr);
}

// The row is selected at once, while the inspector update waits for the main queue. The update is
// queued for both values of the flag, and the host must not be null.
void RepositoryStateRules::workspaceShownChanged(const std::shared_ptr<RepositoryStateRulesHost>& host,
                                                 bool isShowingWorkspace) {
  if (isShowingWorkspace) host->selectWorkspaceRow();
  platform::DispatchQueue::main().async(
      [weak = std::weak_ptr<RepositoryStateRulesHost>(host)] { postCommitInspectorUpdate(weak); });
}

void RepositoryStateRules::infoTabInputsChanged(const std::shared_ptr<RepositoryStateRulesHost>& host,
                                                const std::vector<Delta>& workingCopyDeltas,
                                                DiffContext context) {
  // Worked out before queuing, so the deltas need not be captured. No deltas in the workspace
  // context give the placeholder; no deltas in any other context still give the inspector.
  const bool placeholder = context == DiffContext::workspace && workingCopyDeltas.empty();
  platform::DispatchQueue::main().async(
      [weak = std::weak_ptr<RepositoryStateRulesHost>(host), placeholder, context] {
        const std::shared_ptr<RepositoryStateRulesHost> strong = weak.lock();
        // The host is locked only for the length of this block. When the window or its info tab is
        // gone, there is no inspector to update and the post is skipped.
        if (!strong || !strong->showInfoTab(placeholder)) return;
        if (context == DiffContext::workspace)
          platform::NotificationCenter::defaultCenter().post(
              changesetNotifications::kDocumentNeedsCommitInspectorUpdate, strong->notificationObject());
      });
}

void RepositoryStateRules::singleChangesetSelected(RepositoryStateRulesHost& host,
                                                   const Changeset& changeset) {
  // Clears the selected files of this changeset's context only; the paths kept for other contexts
  // are written back unchanged.
  SelectedRelativePaths paths = host.selectedRelativePaths();
  paths[vantry::diffContext(changeset)] = QStringList();
  host.setSelectedRelativePaths(std::move(paths));
}

// Goes by the number selected alone, so none or three and more send nothing.
void RepositoryStateRules::commitSelectionSignal(RepositoryStateRulesHost& host,
                                                 const std::vector<Changeset>& selection) {
  if (selection.size() == 1) host.sendUsageSignal({repositoryUsage::kSelectOneCommit, {}});
  if (selection.size() == 2) host.sendUsageSignal({repositoryUsage::kSelectTwoCommits, {}});
}

void RepositoryStateRules::conflictedFileSelectionSignal(RepositoryStateRulesHost& host,
                                                         const std::optional<QString>& selectedRelativePath) {
  if (!selectedRelativePath) return;
  // A throwaway record, made to reuse fileExtension. Only the extension leaves here: "dir/a.txt"
  // sends "txt" and not the path.
  ConflictedFileSelectionState file;
  file.relativePath = *selectedRelativePath;
  host.sendUsageSignal(withExtension(repositoryUsage::kSelectedConflictedFile, file));
}

void RepositoryStateRules::referenceSelectionSignal(RepositoryStateRulesHost& host) {
  host.sendUsageSignal({repositoryUsage::kSelectReference, {}});
}

// Matches rows by path, because the records themselves differ once isResolved has changed. A row
// that is new in the current list is left out even if it is resolved, and the result keeps the
// current order.
QList<ConflictedFileSelectionState> RepositoryStateRules::newlyResolved(
    const QList<ConflictedFileSelectionState>& previous, const QList<ConflictedFileSelectionState>& current) {
  QSet<QString> unresolvedBefore;
  for (const ConflictedFileSelectionState& state : previous)
    if (!state.isResolved) unresolvedBefore.insert(state.relativePath);
  QList<ConflictedFileSelectionState> resolved;
  for (const ConflictedFileSelectionState& state : current)
    if (state.isResolved && unresolvedBefore.contains(state.relativePath)) resolved.append(state);
  return resolved;
}

void RepositoryStateRules::selectionStatesChanged(RepositoryStateRulesHost& host,
                                                  const QList<ConflictedFileSelectionState>& previous,
                                                  const QList<ConflictedFileSelectionState>& current) {
  for (const ConflictedFileSelectionState& state : current) {
    if (!state.isOursSelected() && !state.isTheirsSelected()) continue;
    // This compares whole records, so a row with a chosen side also sends when another field
    // changes, such as isResolved turning true.
    if (previous.contains(state)) continue;
    const bool both = state.isOursSelected() && state.isTheirsSelected();
    host.sendUsageSignal(withExtension(both ? repositoryUsage::kChoseBothSidesOfConflictedFile
                                            : repositoryUsage::kChoseOneSideOfConflictedFile,
                                       state));
  }
  // Exactly one chosen side means the file was resolved with that side; both or neither say
  // nothing about which one was taken, so no signal is sent.
  for (const ConflictedFileSelectionState& state : newlyResolved(previous, current))
    if (state.isOursSelected() != state.isTheirsSelected())
      host.sendUsageSignal(withExtension(repositoryUsage::kResolveWithSide, state));
  const bool anyUnresolvedBefore = std::any_of(
      previous.begin(), previous.end(), [](const ConflictedFileSelectionState& s) { return !s.isResolved; });
  // This is also true for an empty list, so a list that empties while a file was unresolved sends
  // a count of 0.
  const bool allResolvedNow = std::all_of(current.begin(), current.end(),
                                          [](const ConflictedFileSelectionState& s) { return s.isResolved; });
  // Needing an unresolved row before makes the signal mark the moment of completion. The count
  // covers the whole list: with one of two files resolved earlier, resolving the other sends 2.
  if (anyUnresolvedBefore && allResolvedNow)
    host.sendUsageSignal({repositoryUsage::kResolvedAllFiles,
                          {{repositoryUsage::kNumberOfConflictedFiles, QString::number(current.size())}}});
}

}  // namespace vantry
