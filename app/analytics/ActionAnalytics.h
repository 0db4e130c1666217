#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace vantry::app {

// What the user does, as usage signals and crash-report breadcrumbs, from a
// closed vocabulary. Main thread.
namespace ActionAnalytics {

enum class Action {
  showAbout,
  showPreferences,
  sendFeedback,
  showSidebar,
  hideSidebar,
  showInfoSidebar,
  hideInfoSidebar,
  showCommandLineDialog,
  installCommandLineTool,
  openRepository,
  closeRepository,
  showCommitList,
  selectOneCommit,
  selectTwoCommits,
  selectedConflictedFile,
  choseOneSideOfConflictedFile,
  choseBothSidesOfConflictedFile,
  resolveWithSide,
  openGitMerge,
  closeGitMerge,
  openGitDiffWindow,
  closeGitDiffWindow,
  openGitDiffTool,
  closeGitDiffTool,
  selectReference,
  resolvedAllFiles,
  openFileComparison,
  closeFileComparison,
  addEntriesToComparisonShelf,
  removeEntriesFromComparisonShelf,
  setAEntry,
  setBEntry,
  openFileMerge,
  closeFileMerge,
};

enum class PropertyKey {
  fileExtension,
  numberOfConflictedFiles,
  stringLength,
  numberOfFilesInGitDiff,
  numberOfChangesInDiff,
  numberOfConflictsInDiff,
  numberOfShelfEntries,
};

using Properties = QMap<PropertyKey, QString>;

QString rawValue(Action action);
// Exact, case-sensitive: "OpenRepository" names nothing.
std::optional<Action> action(const QString& rawValue);
// "misc", "cli", "git", "compareFiles" or "mergeFiles".
QString category(Action action);
QString rawValue(PropertyKey key);

// The signal's payload: the properties under their names, and "category".
QMap<QString, QString> payload(Action action, const Properties& properties);

// Sends the signal "action:<name>" and adds the matching breadcrumb; both
// only while usage analytics are configured and the user has not opted out.
void send(Action action, const Properties& properties = {});

}  // namespace ActionAnalytics

}  // namespace vantry::app
