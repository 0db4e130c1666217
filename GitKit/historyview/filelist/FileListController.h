#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffContext.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/historyview/filelist/DirectoryGroup.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"
#include "platform/BackgroundLoad.h"
#include "platform/Subscription.h"
#include "platform/Throttle.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class FileListModel;

// The changed files of one changeset as an outline of folders and files,
// narrowed by a filter state that the filter bar edits. Filtering and
// grouping run off the main thread, the newest result wins; the outline's
// selection follows the paths the window has selected for its current diff
// context, and a selection the user makes is written back there. The host
// (the commit inspector) shows `model()` with `selectionModel()` under its
// own root item and hands over the files whenever they change. Every user
// action is an operation here. Main thread.
class FileListController : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kSelectionsThrottle{150};
  static constexpr std::chrono::milliseconds kTextThrottle{100};
  static constexpr std::chrono::milliseconds kSelectedPathsThrottle{200};
  static constexpr std::chrono::milliseconds kScrollDelay{100};

  // `filterState` is the bar's and outlives the controller.
  explicit FileListController(FileListFilterState* filterState, QObject* parent = nullptr);
  ~FileListController() override;

  FileListModel* model() const { return m_model; }
  QItemSelectionModel* selectionModel() { return &m_selection; }
  FileListFilterState* filterState() const { return m_filterState; }

  // The selection state of the host's window; setting it follows that
  // context's selected paths from then on. Null: no window yet.
  std::shared_ptr<ChangesetContext> changesetContext() const { return m_changesetContext; }
  void setChangesetContext(std::shared_ptr<ChangesetContext> context);
  // The diff context of the window's document; `commit` for a window
  // without a repository document.
  DiffContext currentDiffContext() const;

  // Whether a filter result may be shown with row animations; the host
  // turns it off while it rebuilds its whole outline.
  bool animationsEnabled() const { return m_animationsEnabled; }
  void setAnimationsEnabled(bool enabled) { m_animationsEnabled = enabled; }

  // All changed files, in the host's order (which groups and files keep).
  const std::vector<AnyLiteDelta>& unfilteredFileRepresentations() const { return *m_unfiltered; }
  void setUnfilteredFileRepresentations(std::vector<AnyLiteDelta> files);
  // The files that pass the filter, and their folders as shown.
  const std::vector<AnyLiteDelta>& data() const { return m_data; }
  const std::vector<DirectoryGroup>& directoryGroups() const;
  bool isFilteringAll() const { return !m_unfiltered->empty() && m_data.empty(); }
  // True while a filter or grouping result is being computed.
  bool isFiltering() const { return m_filterLoad.isRunning(); }

  // Selects the rows of `paths`, or of the window's selected paths for the
  // current diff context when none are given; paths not listed are skipped.
  // Never writes back.
  void selectRows(const std::optional<QStringList>& paths = std::nullopt);
  bool isUpdatingSelection() const { return m_isUpdatingSelection; }
  // Writes the selected files' paths into the window's selection for the
  // current diff context; other contexts keep theirs.
  void storeSelectedPaths();
  // Runs when the outline's selection changed; a change the controller
  // made itself is not written back.
  void selectionDidChange();

  // Offers the filter bar the extensions of the unfiltered files and
  // filters again.
  void updateAvailableExtensions();
  // Follows the context's selected paths afresh: the next value selects
  // rows even when it equals the last one seen.
  void observeSelectedPaths();

 Q_SIGNALS:
  // The files that pass the filter changed.
  void filteredFilesDidChange();
  // A filter result was applied (in place or by a rebuild); every group is
  // to be shown expanded.
  void filterResultApplied(bool animated);
  // Asks the view to bring a selected row into view.
  void scrollToRequested(const QModelIndex& index);

 private:
  using SelectionsTextAndTypes =
      std::tuple<FileListFilterState::ExtensionSelections, QString, FileListFilterState::ChangeTypes>;

  void subscribeToFilterState();
  void combinedFilterChanged();
  void scheduleFilterUpdate(std::optional<std::set<QString>> selectedExtensions, std::optional<QString> text,
                            std::optional<FileListFilterState::ChangeTypes> changeTypes);
  void applyFilterResult(std::vector<AnyLiteDelta> files, std::vector<DirectoryGroup> groups,
                         bool placeholderWasShown);

  FileListFilterState* m_filterState;
  FileListModel* m_model;
  QItemSelectionModel m_selection;
  std::shared_ptr<ChangesetContext> m_changesetContext;
  bool m_animationsEnabled = true;
  bool m_isUpdatingSelection = false;
  // Shared with the filter runs, which read it off the main thread: a run
  // takes no copy of thousands of files, and new files replace the list.
  std::shared_ptr<const std::vector<AnyLiteDelta>> m_unfiltered =
      std::make_shared<const std::vector<AnyLiteDelta>>();
  std::vector<AnyLiteDelta> m_data;

  // The latest value of each filter input; the combination exists once all
  // three have delivered.
  std::optional<FileListFilterState::ExtensionSelections> m_latestSelections;
  std::optional<QString> m_latestText;
  std::optional<FileListFilterState::ChangeTypes> m_latestTypes;
  platform::Throttle<FileListFilterState::ExtensionSelections> m_selectionsThrottle;
  platform::Throttle<QString> m_textThrottle;
  std::vector<platform::Subscription> m_filterSubscriptions;

  platform::Throttle<SelectedRelativePaths> m_selectedPathsThrottle;
  std::optional<platform::Subscription> m_fileSelectionSink;
  std::optional<SelectedRelativePaths> m_lastSelectedPaths;

  // One filter run at a time: a newer run reads newer inputs, so it
  // supersedes any older one, whoever started it.
  platform::BackgroundLoad m_filterLoad{this};
};

}  // namespace vantry
