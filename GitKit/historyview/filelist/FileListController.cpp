/*
 * Turns the changed files and the filter state into the grouped rows of the list, and keeps the
 * row selection in step with the paths held by the changeset context. New files and filter changes
 * end in scheduleFilterUpdate(), whose load filters and groups; applyFilterResult() then fills the
 * model and restores the selection. User selections are stored in the context by
 * storeSelectedPaths(), and paths from the context come back through a throttle to selectRows().
 * m_isUpdatingSelection separates the two directions, so that rows selected by the code are not
 * stored as the user's choice.
 */
#include "GitKit/historyview/filelist/FileListController.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"
#include "GitKit/historyview/filelist/FileListModel.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vantry {

namespace {

// The same filtered files twice, flat and by folder. groups stays empty when the load is cancelled
// before grouping.
struct FilterResult {
  std::vector<AnyLiteDelta> files;
  std::vector<DirectoryGroup> groups;
};

}  // namespace

FileListController::FileListController(FileListFilterState* filterState, QObject* parent)
    : QObject(parent),
      m_filterState(filterState),
      m_model(new FileListModel(this)),
      m_selection(m_model),
      m_selectionsThrottle(kSelectionsThrottle, true,
                           [this](const FileListFilterState::ExtensionSelections& selections) {
                             m_latestSelections = selections;
                             combinedFilterChanged();
                           }),
      m_textThrottle(kTextThrottle, true,
                     [this](const QString& text) {
                       m_latestText = text;
                       combinedFilterChanged();
                     }),
      m_selectedPathsThrottle(kSelectedPathsThrottle, true, [this](const SelectedRelativePaths& paths) {
        const auto entry = paths.constFind(currentDiffContext());
        if (entry == paths.constEnd())
          selectRows();
        else
          selectRows(*entry);
      }) {
  connect(&m_selection, &QItemSelectionModel::selectionChanged, this,
          &FileListController::selectionDidChange);
  subscribeToFilterState();
}

FileListController::~FileListController() = default;

const std::vector<DirectoryGroup>& FileListController::directoryGroups() const { return m_model->groups(); }

// Extension and text changes pass through throttles, while a change of kinds is taken at once.
// Each handler keeps its own latest value and leaves the combining to combinedFilterChanged().
void FileListController::subscribeToFilterState() {
  m_filterSubscriptions.push_back(m_filterState->extensionSelectionsPublisher().subscribe(
      [this](const FileListFilterState::ExtensionSelections& selections) {
        m_selectionsThrottle.send(selections);
      }));
  m_filterSubscriptions.push_back(m_filterState->filterTextPublisher().subscribe(
      [this](const QString& text) { m_textThrottle.send(text); }));
  m_filterSubscriptions.push_back(
      m_filterState->changeTypesPublisher().subscribe([this](const FileListFilterState::ChangeTypes& types) {
        m_latestTypes = types;
        combinedFilterChanged();
      }));
}

void FileListController::combinedFilterChanged() {
  // Nothing is filtered from here until each of the three inputs has reported once; after that,
  // one new value is combined with the last known two.
  if (!m_latestSelections || !m_latestText || !m_latestTypes) return;
  std::set<QString> selected;
  for (const auto& selection : *m_latestSelections)
    if (selection.isSelected) selected.insert(selection.name);
  scheduleFilterUpdate(std::move(selected), *m_latestText, *m_latestTypes);
}

void FileListController::setUnfilteredFileRepresentations(std::vector<AnyLiteDelta> files) {
  // A load already running holds the previous list through its own shared pointer, so replacing it
  // here doesn't disturb that load.
  m_unfiltered = std::make_shared<const std::vector<AnyLiteDelta>>(std::move(files));
  updateAvailableExtensions();
}

void FileListController::updateAvailableExtensions() {
  std::set<QString> extensions;
  // Taken from the unfiltered files, so an extension stays on offer while its files are filtered
  // out.
  for (const AnyLiteDelta& file : *m_unfiltered)
    extensions.insert(changedFilePath::extension(detail::liteDeltaOf(file).displayPath()));
  m_filterState->setAllExtensions(std::move(extensions));
  // Passing no inputs makes the filter use the state as it is now, after the extensions were set,
  // rather than values that may still wait in a throttle.
  scheduleFilterUpdate(std::nullopt, std::nullopt, std::nullopt);
}

// Inputs not given are read from the filter state now, on the main thread.
void FileListController::scheduleFilterUpdate(std::optional<std::set<QString>> selectedExtensions,
                                              std::optional<QString> text,
                                              std::optional<FileListFilterState::ChangeTypes> changeTypes) {
  // Noted before the load starts, as the model may show something else by the time the result
  // arrives.
  const bool placeholderWasShown = m_model->isShowingPlaceholder();
  std::set<QString> extensions =
      selectedExtensions ? std::move(*selectedExtensions) : m_filterState->selectedExtensions();
  const QString matching = FileListFilterState::matchingText(text ? *text : m_filterState->filterText());
  FileListFilterState::ChangeTypes types =
      changeTypes ? std::move(*changeTypes) : m_filterState->changeTypes();
  m_filterLoad.start(
      [files = m_unfiltered, extensions = std::move(extensions), matching, types = std::move(types)] {
        FilterResult result;
        result.files = FileListFilterState::filterFileRepresentations(*files, extensions, matching, types);
        if (platform::CancellationToken::isCurrentCancelled()) return result;
        result.groups = DirectoryGroup::make(result.files);
        return result;
      },
      [this, placeholderWasShown](FilterResult result) {
        applyFilterResult(std::move(result.files), std::move(result.groups), placeholderWasShown);
      });
}

void FileListController::applyFilterResult(std::vector<AnyLiteDelta> files,
                                           std::vector<DirectoryGroup> groups, bool placeholderWasShown) {
  // Compared before m_data is overwritten. The signal goes out before the model changes, so its
  // receivers meet the new files with the old rows.
  const bool filesChanged = !liteDeltaListsEqual(m_data, files);
  m_data = std::move(files);
  if (filesChanged) Q_EMIT filteredFilesDidChange();

  // Worked out while the model still has the old groups and the new ones are not yet moved away.
  // Going from 3 folders to 30 is a difference of 27, so the rows are rebuilt without animation.
  const bool animated = !placeholderWasShown && !isFilteringAll() && m_animationsEnabled &&
                        !DirectoryGroup::isLargeChange(m_model->groups(), groups);
  // The selection is put back from the window's paths below; rows leaving
  // the model must not read as the user deselecting them.
  m_isUpdatingSelection = true;
  if (animated)
    m_model->update(std::move(groups));
  else
    m_model->rebuild(std::move(groups), isFilteringAll());
  m_isUpdatingSelection = false;
  Q_EMIT filterResultApplied(animated);
  selectRows();
}

// Without a changeset context, or with one that isn't a repository document, the cast gives null
// and the answer is commit.
DiffContext FileListController::currentDiffContext() const {
  if (const auto* document = dynamic_cast<const RepositoryDocument*>(m_changesetContext.get()))
    return document->diffContext();
  return DiffContext::commit;
}

void FileListController::setChangesetContext(std::shared_ptr<ChangesetContext> context) {
  m_changesetContext = std::move(context);
  observeSelectedPaths();
}

void FileListController::observeSelectedPaths() {
  // Forgetting the remembered paths along with the old subscription lets the new context's first
  // paths through even if they equal the old ones.
  m_fileSelectionSink.reset();
  m_lastSelectedPaths.reset();
  if (!m_changesetContext) return;
  m_fileSelectionSink = m_changesetContext->selectedRelativePathsPublisher().subscribe(
      [this](const SelectedRelativePaths& paths) {
        if (m_lastSelectedPaths == paths) return;
        m_lastSelectedPaths = paths;
        m_selectedPathsThrottle.send(paths);
      });
}

// Selects the rows of the given paths or, when none are passed, of those the context holds for the
// current diff context. Paths without a row, such as files filtered out, are skipped; if no row is
// found the selection is cleared.
void FileListController::selectRows(const std::optional<QStringList>& paths) {
  QStringList wanted;
  if (paths) {
    wanted = *paths;
  } else if (m_changesetContext) {
    wanted = m_changesetContext->selectedRelativePaths().value(currentDiffContext());
  }
  const std::vector<DirectoryGroup>& groups = m_model->groups();
  QItemSelection rows;
  QModelIndex last;
  for (const QString& path : wanted) {
    const QString directory = changedFilePath::directory(path);
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const DirectoryGroup& g) { return g.name == directory; });
    if (group == groups.end() || m_model->isShowingPlaceholder()) continue;
    const auto file = std::find_if(group->files.begin(), group->files.end(), [&](const AnyLiteDelta& f) {
      return detail::liteDeltaOf(f).displayPath() == path;
    });
    if (file == group->files.end()) continue;
    const QModelIndex row = m_model->index(int(file - group->files.begin()), 0,
                                           m_model->groupIndex(size_t(group - groups.begin())));
    rows.select(row, row);
    last = row;
  }
  // Without the flag, selecting just the rows found would overwrite the context's paths: with
  // a.cpp and b.h selected and b.h filtered out, b.h would be forgotten and not be selected again
  // once the filter lets it through.
  m_isUpdatingSelection = true;
  m_selection.select(rows, QItemSelectionModel::ClearAndSelect);
  // Keyboard moves go on from the selected file, not from the first row.
  if (last.isValid()) m_selection.setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  m_isUpdatingSelection = false;
  // The view lays out the new rows first.
  QTimer::singleShot(kScrollDelay, this, [this] {
    // Read when the timer fires, so these are the rows selected after the delay, not before it.
    const QModelIndexList selected = m_selection.selectedIndexes();
    if (selected.isEmpty()) return;
    // The lowest selected row wins, by folder first: row 0 of folder 1 comes after row 5 of folder
    // 0.
    Q_EMIT scrollToRequested(
        *std::max_element(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
          return std::pair(a.parent().row(), a.row()) < std::pair(b.parent().row(), b.row());
        }));
  });
}

void FileListController::storeSelectedPaths() {
  if (!m_changesetContext) return;
  // selectedIndexes() promises no order, so the rows are sorted to store the paths as the list
  // shows them.
  QModelIndexList selected = m_selection.selectedIndexes();
  std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
    return std::pair(a.parent().row(), a.row()) < std::pair(b.parent().row(), b.row());
  });
  QStringList paths;
  for (const QModelIndex& index : selected)
    if (const AnyLiteDelta* file = m_model->file(index)) paths << detail::liteDeltaOf(*file).displayPath();
  SelectedRelativePaths all = m_changesetContext->selectedRelativePaths();
  // Just the entry of the current diff context is replaced; the others are written back as they
  // were read.
  all[currentDiffContext()] = paths;
  m_changesetContext->setSelectedRelativePaths(std::move(all));
}

void FileListController::selectionDidChange() {
  if (!m_isUpdatingSelection) storeSelectedPaths();
}

}  // namespace vantry
