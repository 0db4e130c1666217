#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/git/Changeset.h"
#include "GitKit/document/ChangesetContext.h"
#include "app/repository/ConflictedFileSelectionState.h"
#include "app/repository/RepositoryDocumentState.h"
#include "app/repository/RepositoryUsageSignal.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class RepositoryController;

// What the state rules read and change of the application's repository
// document and its window. Main thread.
class RepositoryStateRulesHost {
 public:
  virtual ~RepositoryStateRulesHost() = default;

  virtual RepositoryDocumentState state() const = 0;
  // Runs the document's own reaction to a new state.
  virtual void setState(RepositoryDocumentState state) = 0;
  // Null without one.
  virtual std::shared_ptr<RepositoryController> repositoryController() const = 0;
  // The context whose history follows the merge heads while conflicts last
  // (the delegate document's); null without one.
  virtual ChangesetContext* historyContext() = 0;
  virtual SelectedRelativePaths selectedRelativePaths() const = 0;
  virtual void setSelectedRelativePaths(SelectedRelativePaths paths) = 0;
  // Selects exactly the workspace row of the window's commit list; nothing
  // once the window is gone.
  virtual void selectWorkspaceRow() = 0;
  // Shows the info tab's placeholder, or its commit inspector (with its
  // file list); false when the window or its info tab is gone.
  virtual bool showInfoTab(bool placeholder) = 0;
  // The object the document posts its notifications with.
  virtual std::shared_ptr<void> notificationObject() = 0;
  virtual void sendUsageSignal(const RepositoryUsageSignal& signal) = 0;
};

// The rules the repository document applies to what its subscriptions
// deliver. Each takes the delivered value; each that changes the state
// reads it, changes a copy and writes the copy back. Those that queue work
// hold the host weakly. Main thread.
class RepositoryStateRules {
 public:
  // On every throttled refresh of the manual, programmatic, file status,
  // HEAD and .git triggers.
  static void refresh(RepositoryStateRulesHost& host);
  // On every change of whether the repository has conflicts, and once when
  // installed.
  static void conflictsChanged(RepositoryStateRulesHost& host, bool hasConflicts);
  // On every new selection of changesets (repeats dropped).
  static void selectedChangesetsChanged(RepositoryStateRulesHost& host,
                                        const std::vector<Changeset>& selection);
  // On every change of isShowingWorkspace, and once when installed.
  static void workspaceShownChanged(const std::shared_ptr<RepositoryStateRulesHost>& host,
                                    bool isShowingWorkspace);
  // On every pair of the latest working-copy deltas (empty without a
  // result) and the latest diff context.
  static void infoTabInputsChanged(const std::shared_ptr<RepositoryStateRulesHost>& host,
                                   const std::vector<Delta>& workingCopyDeltas, DiffContext context);
  // On every new selection of exactly one changeset (repeats dropped).
  static void singleChangesetSelected(RepositoryStateRulesHost& host, const Changeset& changeset);

  // The usage signals.
  static void commitSelectionSignal(RepositoryStateRulesHost& host, const std::vector<Changeset>& selection);
  static void conflictedFileSelectionSignal(RepositoryStateRulesHost& host,
                                            const std::optional<QString>& selectedRelativePath);
  static void referenceSelectionSignal(RepositoryStateRulesHost& host);
  // `previous` is the conflict list before the change, `current` after.
  static void selectionStatesChanged(RepositoryStateRulesHost& host,
                                     const QList<ConflictedFileSelectionState>& previous,
                                     const QList<ConflictedFileSelectionState>& current);

  // The rows of `current` resolved since `previous`: listed there under the
  // same path, unresolved.
  static QList<ConflictedFileSelectionState> newlyResolved(
      const QList<ConflictedFileSelectionState>& previous,
      const QList<ConflictedFileSelectionState>& current);

 private:
  static std::optional<std::int64_t> conflictCount(const RepositoryStateRulesHost& host);
  static void postCommitInspectorUpdate(const std::weak_ptr<RepositoryStateRulesHost>& host);
};

}  // namespace vantry
