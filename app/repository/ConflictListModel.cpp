/*
 * Keeps the rows of conflicted files in step with the index and carries out what is chosen for
 * them. Status reads come in through updateList(), which adds rows and flips their resolved state,
 * while a new repository state or head empties the list through startOver(). Actions on rows wait
 * in a queue that runs one at a time and pauses while a write is under way on the pool; the
 * outcome returns to the main thread, sets the row and starts the queue again. Times kept per row
 * stop older reads from undoing newer changes.
 */
#include "app/repository/ConflictListModel.h"

#include "app/repository/ConflictListHost.h"

#include "GitCore/git/ConflictResolution.h"
#include "GitCore/git/IndexTransaction.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitCore/repository/SummaryTracker.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/DocumentController.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vantry {

namespace {

// A local file's path with symbolic links resolved; the plain absolute path
// for a file that does not exist (any more).
std::optional<QString> resolvedPath(const QUrl& url) {
  if (url.isEmpty() || !url.isLocalFile()) return std::nullopt;
  const QFileInfo info(url.toLocalFile());
  // Both sides of the comparison in isMergeToolOpen() come through here, so a file reached through
  // a linked folder still matches its row.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The default source of merge tool files, used when make() is given none: the file of each open
// document that is a merge document.
QList<QUrl> openMergeToolDocuments() {
  QList<QUrl> files;
  for (const std::shared_ptr<platform::ui::Document>& document :
       platform::ui::DocumentController::shared().documents())
    if (const auto merge = std::dynamic_pointer_cast<Keel2MergeDocument>(document))
      files.append(merge->fileUrl());
  return files;
}

// Compares runs of digits by value: fewer significant digits is smaller.
int compareNumbers(QStringView a, QStringView b) {
  const auto significant = [](QStringView digits) {
    // The last digit is kept even if it is zero: "007" becomes "7" and "000" becomes "0".
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0')) ++zeros;
    return digits.mid(zeros);
  };
  const QStringView x = significant(a);
  const QStringView y = significant(b);
  // Without leading zeros the longer run is the larger number, so "10" comes after "9". Runs of
  // equal length compare digit by digit, and as nothing is converted to an integer, long runs
  // cannot overflow.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

// Orders names with digit runs taken as numbers and other characters compared without case:
// "file2.txt" comes before "file10.txt" because 2 is less than 10. Zero does not mean the strings
// are equal: "File1" and "file01" also give zero.
int naturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && a[endA].isDigit()) ++endA;
      while (endB < b.size() && b[endB].isDigit()) ++endB;
      if (const int order =
              compareNumbers(QStringView(a).sliced(i, endA - i), QStringView(b).sliced(j, endB - j)))
        return order;
      // Equal runs may differ in length, as "01" and "1" do, so each side skips its own.
      i = endA;
      j = endB;
      continue;
    }
    if (const int order =
            QStringView(a).sliced(i, 1).compare(QStringView(b).sliced(j, 1), Qt::CaseInsensitive))
      return order;
    ++i;
    ++j;
  }
  // One name has run out and is the start of the other; the shorter goes first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

// A commit on the same branch changes the oid and a switch between branches at one commit changes
// the name, so both count as a new state. Two states without a head are equal if their repository
// states are.
bool ConflictListModel::ResetState::equals(const ResetState& a, const ResetState& b) {
  if (a.repositoryState != b.repositoryState) return false;
  if (a.headReference.has_value() != b.headReference.has_value()) return false;
  return !a.headReference || (a.headReference->name() == b.headReference->name() &&
                              a.headReference->oid() == b.headReference->oid());
}

bool ConflictListModel::displaysBefore(const QString& a, const QString& b) {
  // Names that tie in natural order are settled by a plain comparison, so two different paths are
  // never equal: "File1" goes before "file01". The sort and the insertion in updateList() rely on
  // this.
  if (const int order = naturalCompare(a, b)) return order < 0;
  return a < b;
}

std::shared_ptr<ConflictListModel> ConflictListModel::make(
    const std::shared_ptr<RepositoryController>& controller, MergeToolFiles mergeToolFiles,
    platform::UserDefaults* defaults) {
  std::shared_ptr<ConflictListModel> model(new ConflictListModel(
      controller, mergeToolFiles ? std::move(mergeToolFiles) : MergeToolFiles(openMergeToolDocuments),
      defaults ? *defaults : platform::UserDefaults::standard()));
  // Set up apart from the constructor because weak_from_this() gives nothing until a shared
  // pointer owns the model.
  model->setUp();
  return model;
}

ConflictListModel::ConflictListModel(const std::shared_ptr<RepositoryController>& controller,
                                     MergeToolFiles mergeToolFiles, platform::UserDefaults& defaults)
    : m_repositoryController(controller), m_mergeToolFiles(std::move(mergeToolFiles)), m_defaults(defaults) {}

// A write that has not begun is dropped. One already running goes on, and its outcome finds no
// model and is ignored.
ConflictListModel::~ConflictListModel() { m_writesToken.cancel(); }

template <class T>
void ConflictListModel::assign(platform::Published<T>& property, T value) {
  // Observers hear of the change before the new value is in place. Both signals go out even when
  // the value is the same as before, so callers that care must compare first.
  m_objectWillChange.send(true);
  property.send(std::move(value));
}

// Subscribes to the sources and then reads their present values, so the rows and summary are
// filled in before make() returns. The callbacks hold the model weakly, since the model keeps the
// subscriptions and would otherwise keep itself alive. Without a controller nothing is set up and
// the list stays empty.
void ConflictListModel::setUp() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller) return;
  const std::weak_ptr<ConflictListModel> weak = weak_from_this();
  const auto resetStateOf = [](const RepositoryControllerState& state) {
    return ResetState{state.repositoryState, state.headReference};
  };
  // The status's placeholder, before its first snapshot, tells nothing of
  // the repository: the conflicts may already be listed (their tracker reads
  // the index at once), and the first snapshot must not start them over.
  const auto isPlaceholder = [](const RepositoryControllerState& state) {
    return state == RepositoryControllerState();
  };
  if (const std::shared_ptr<RepositoryStatus>& status = controller->status()) {
    // Taken before subscribing, so that being told the same state again does not count as a change
    // and empty the list.
    if (!isPlaceholder(status->state())) m_resetState = resetStateOf(status->state());
    m_stateResetter = status->statePublisher().subscribe(
        [weak, resetStateOf, isPlaceholder,
         last = std::optional<ResetState>()](const RepositoryControllerState& state) mutable {
          if (isPlaceholder(state)) return;
          const ResetState value = resetStateOf(state);
          // The status also publishes changes to fields that do not matter here; only a new
          // repository state or head goes on.
          if (last && *last == value) return;
          last = value;
          if (const std::shared_ptr<ConflictListModel> self = weak.lock()) self->startOver(value);
        });
  }
  const std::shared_ptr<ConflictStatus>& conflictStatus = controller->conflictStatus();
  if (conflictStatus)
    m_listUpdater = conflictStatus->statePublisher().subscribe([weak](const ConflictStatusState& state) {
      if (const std::shared_ptr<ConflictListModel> self = weak.lock()) self->updateList(state);
    });
  m_mergeToolUpdater = platform::NotificationCenter::defaultCenter().addObserver(
      kMergeToolDidOpenOrClose, nullptr, [weak](const platform::Notification&) {
        if (const std::shared_ptr<ConflictListModel> self = weak.lock()) self->refreshMergeToolStates();
      });
  const std::shared_ptr<SummaryTracker>& summaryTracker = controller->summaryTracker();
  if (summaryTracker)
    m_summaryUpdater = summaryTracker->summaryPublisher().subscribe(
        [weak, last = std::optional<QString>()](const QString& summary) mutable {
          // The empty optional equals no summary, so the first one passes even if it is an empty
          // string.
          if (last == summary) return;
          last = summary;
          if (const std::shared_ptr<ConflictListModel> self = weak.lock())
            self->assign(self->m_summary, summary);
        });
  assign(m_summary, summaryTracker ? summaryTracker->summary() : QString());
  if (conflictStatus) updateList(conflictStatus->state());

  const std::shared_ptr<RepositoryDocument> repositoryDocument = document();
  const std::shared_ptr<LocalChangesDiffManager> localChanges =
      repositoryDocument ? repositoryDocument->localChangesDiffManager() : nullptr;
  if (localChanges)
    m_localChangesListener =
        localChanges->allResultsPublisher().subscribe([weak](const LocalChangesDiffManager::Result& result) {
          // The client may publish on any thread; the flags change on the main one.
          platform::DispatchQueue::main().async([weak, result] {
            const std::shared_ptr<ConflictListModel> self = weak.lock();
            if (!self) return;
            // A missing result clears both flags. The loaded flag is set second, so whoever waits
            // for it finds the other one up to date.
            self->assign(self->m_hasLocalChanges, result && !result->diff().empty());
            self->assign(self->m_haveLoadedLocalChanges, result != nullptr);
          });
        });
  if (repositoryDocument)
    m_diffFilterListener = repositoryDocument->selectedRelativePathsPublisher().subscribe(
        [weak, last = std::optional<QStringList>()](const SelectedRelativePaths& paths) mutable {
          const QStringList workspacePaths = paths.value(DiffContext::workspace);
          if (last == workspacePaths) return;
          last = workspacePaths;
          // Clearing the selection leaves the tab as it is; choosing files of the working copy
          // brings their view forward.
          if (workspacePaths.isEmpty()) return;
          if (const std::shared_ptr<ConflictListModel> self = weak.lock()) self->showLocalChanges();
        });
  const LocalChangesDiffManager::Result current = localChanges ? localChanges->result() : nullptr;
  assign(m_hasLocalChanges, current && !current->diff().empty());
}

std::shared_ptr<Repository> ConflictListModel::repository() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  return controller ? controller->repository() : nullptr;
}

std::optional<QUrl> ConflictListModel::repositoryURL() const {
  const std::shared_ptr<Repository> opened = repository();
  if (!opened) return std::nullopt;
  // The folder it was opened at, read without the lock: the rows ask for it
  // on the main thread while writes and reads elsewhere hold the repository.
  return opened->url();
}

// Null when the controller is gone or its delegate is not a repository document; callers check for
// that.
std::shared_ptr<RepositoryDocument> ConflictListModel::document() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  return controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
}

void ConflictListModel::setSelectedRelativePath(std::optional<QString> path) {
  assign(m_selectedRelativePath, std::move(path));
}

void ConflictListModel::setConflictListIsFocused(bool focused) { assign(m_conflictListIsFocused, focused); }

// The selection is kept as a path and looked up on each call, so the answer is the row as it
// stands now, or none if the path is not listed.
std::optional<ConflictedFileSelectionState> ConflictListModel::selectedSelectionState() const {
  const std::optional<QString> path = selectedRelativePath();
  if (!path) return std::nullopt;
  for (const ConflictedFileSelectionState& state : selectionStates())
    if (state.relativePath == *path) return state;
  return std::nullopt;
}

void ConflictListModel::setSelectionStates(QList<ConflictedFileSelectionState> states) {
  // The old rows are copied before they are replaced. The pair is sent last, so a listener that
  // asks the model for its rows already gets the new ones.
  SelectionStatesChange change{selectionStates(), states};
  assign(m_selectionStates, std::move(states));
  m_selectionStatesChange.send(change);
}

// Works in two passes: rows already listed follow the index, then newly conflicted paths are
// added. A file that is no longer conflicted stays listed as resolved; startOver() is what empties
// the list.
void ConflictListModel::updateList(const ConflictStatusState& conflictState) {
  for (const ConflictedFileSelectionState& row : selectionStates()) {
    // A read made while the list writes the file may be from either side of
    // the write; the write's own outcome sets the row.
    if (m_pathBeingWritten == row.relativePath) continue;
    const auto changedAt = m_rowChangedAt.constFind(row.relativePath);
    // A read no newer than the row's last change is ignored. If a file was resolved at time 5, a
    // read from time 4 may still call it conflicted and would otherwise undo the row.
    if (changedAt != m_rowChangedAt.cend() && conflictState.readAt <= *changedAt) continue;
    const bool conflicted = conflictState.isConflicted(row.relativePath);
    // The two flags differ when row and index agree: resolved and not conflicted, or unresolved
    // and conflicted. Only a row at odds with the index goes on.
    if (row.isResolved != conflicted) continue;
    ConflictedFileSelectionState followed = row;
    followed.isResolved = !conflicted;
    followed.isResolvedElsewhere = !conflicted;
    // Neither a resolution made elsewhere nor a conflict brought back has a
    // side the list chose.
    followed.setOursSelected(false);
    followed.setTheirsSelected(false);
    // Goes around updateSelectionState() because the count of resolutions is for those made
    // through the list, not for changes found in the index.
    followIndex(followed);
  }
  // Read again, since the loop above may have replaced rows.
  QList<ConflictedFileSelectionState> rows = selectionStates();
  QSet<QString> listed;
  for (const ConflictedFileSelectionState& row : rows) listed.insert(row.relativePath);
  QStringList added;
  for (const QString& path : conflictState.conflictedPaths)
    if (!listed.contains(path)) added.append(path);
  std::sort(added.begin(), added.end(), displaysBefore);
  // Both lists are in display order: each new path goes before the first
  // listed row that it displays before, so listed rows keep their order.
  qsizetype at = 0;
  // With a1 and a10 listed and a2 and b added, a2 stops before a10 at position 1, and the search
  // goes on from 2 and puts b at the end. The position never needs to go back because the added
  // paths are sorted.
  for (const QString& path : added) {
    while (at < rows.size() && !displaysBefore(path, rows[at].relativePath)) ++at;
    rows.insert(at,
                ConflictedFileSelectionState(path, deltaType(conflictState.ourStatus(path)),
                                             deltaType(conflictState.theirStatus(path)),
                                             conflictState.isMergeableConflict(path), isMergeToolOpen(path)));
    // Stamped with the time of the read, not of the insertion, so that any later read can still
    // change the row.
    m_rowChangedAt.insert(path, conflictState.readAt);
    ++at;
  }
  if (!added.isEmpty()) setSelectionStates(std::move(rows));
  updateLocalChangesVisibility();
}

// The first state is only remembered, since conflicts may already be listed by then. A different
// one after that makes the present rows meaningless, and they are dropped.
void ConflictListModel::startOver(const ResetState& state) {
  if (!m_resetState) {
    m_resetState = state;
    return;
  }
  if (*m_resetState == state) return;
  m_resetState = state;
  // The same path may be listed again for the new state, and an old time must not hold back its
  // reads.
  m_rowChangedAt.clear();
  // Makes void an answer to a revert question that is still open, even if an equal row is listed
  // again by the time it comes.
  ++m_generation;
  setSelectionStates({});
  updateLocalChangesVisibility();
}

// Resolved rows count as well, so the conflicts stay in view after the last one is resolved, until
// the list starts over.
void ConflictListModel::updateLocalChangesVisibility() {
  if (selectionStates().isEmpty())
    showLocalChanges();
  else
    showConflicts();
}

void ConflictListModel::showLocalChanges() {
  // Keeps apart a context with no entry and one with an empty list, so that the delayed step can
  // put back exactly what was there.
  std::optional<QStringList> paths;
  if (const std::shared_ptr<RepositoryDocument> repositoryDocument = document()) {
    const SelectedRelativePaths selected = repositoryDocument->selectedRelativePaths();
    if (selected.contains(DiffContext::workspace)) paths = selected.value(DiffContext::workspace);
  }
  assign(m_isShowingLocalChanges, true);
  // Done once in the model's life. Putting the paths back changes the selection, which the
  // listener from setUp() answers by calling this method again; the flag, set before the delay,
  // ends it here.
  if (m_haveResetLocalChanges) return;
  m_haveResetLocalChanges = true;
  // Selecting the working copy's files again makes its view show them once
  // it has appeared.
  platform::DispatchQueue::main().asyncAfter(kLocalChangesResetDelay, [weak = weak_from_this(), paths] {
    const std::shared_ptr<ConflictListModel> self = weak.lock();
    const std::shared_ptr<RepositoryDocument> repositoryDocument = self ? self->document() : nullptr;
    if (!repositoryDocument) return;
    SelectedRelativePaths selected = repositoryDocument->selectedRelativePaths();
    selected[DiffContext::workspace] = QStringList();
    // The empty selection has to be published on its own, as setting the same paths straight away
    // would change nothing for the view.
    repositoryDocument->setSelectedRelativePaths(selected);
    if (paths)
      selected[DiffContext::workspace] = *paths;
    else
      selected.remove(DiffContext::workspace);
    repositoryDocument->setSelectedRelativePaths(selected);
  });
}

void ConflictListModel::showConflicts() {
  // With no rows there is nothing to show, and the working copy stays in view.
  if (!selectionStates().isEmpty()) assign(m_isShowingLocalChanges, false);
}

void ConflictListModel::toggleLocalChanges() {
  if (isShowingLocalChanges())
    showConflicts();
  else
    showLocalChanges();
}

// Sets a row after an action of the list or the merge tool and keeps the stored count of
// resolutions: from 3, resolving a row gives 4 and reverting it gives 3 again, never below zero. A
// change that leaves the resolved flag alone, such as choosing a side, does not touch the count. A
// path that is not listed is ignored.
void ConflictListModel::updateSelectionState(const ConflictedFileSelectionState& state) {
  QList<ConflictedFileSelectionState> rows = selectionStates();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const ConflictedFileSelectionState& listed) {
    return listed.relativePath == state.relativePath;
  });
  if (row == rows.end()) return;
  const qint64 count = m_defaults.integerValue(kResolveCountKey);
  if (!row->isResolved && state.isResolved) m_defaults.setValue(kResolveCountKey, count + 1);
  if (row->isResolved && !state.isResolved)
    m_defaults.setValue(kResolveCountKey, std::max<qint64>(count - 1, 0));
  *row = state;
  // Status reads taken before this moment no longer apply to the row.
  m_rowChangedAt.insert(state.relativePath, std::chrono::steady_clock::now());
  setSelectionStates(std::move(rows));
}

// Sets a row to what the index says and leaves the count of resolutions alone. An equal row is
// neither published nor given a new time, so it does not shut out reads needlessly.
void ConflictListModel::followIndex(const ConflictedFileSelectionState& state) {
  QList<ConflictedFileSelectionState> rows = selectionStates();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const ConflictedFileSelectionState& listed) {
    return listed.relativePath == state.relativePath;
  });
  if (row == rows.end() || *row == state) return;
  *row = state;
  m_rowChangedAt.insert(state.relativePath, std::chrono::steady_clock::now());
  setSelectionStates(std::move(rows));
}

void ConflictListModel::refuse(const QString& relativePath, ActionRefusal::Reason reason,
                               const QString& detail) {
  m_actionRefused.send(ActionRefusal{relativePath, reason, detail});
}

void ConflictListModel::scheduleStatusUpdate() {
  if (const std::shared_ptr<RepositoryController> controller = repositoryController())
    if (const std::shared_ptr<RepositoryStatus>& status = controller->status()) status->scheduleUpdate();
}

bool ConflictListModel::isMergeToolOpen(const QString& relativePath) const {
  const QList<QUrl> files = m_mergeToolFiles();
  // Resolving the path asks the file system: not for each of a long list
  // while no merge tool is open.
  if (files.isEmpty()) return false;
  std::optional<QString> target;
  if (const std::optional<QUrl> folder = repositoryURL())
    target = resolvedPath(QUrl::fromLocalFile(QDir(folder->toLocalFile()).filePath(relativePath)));
  return std::any_of(files.begin(), files.end(),
                     [&](const QUrl& file) { return resolvedPath(file) == target; });
}

// Rows whose flag already agrees are skipped, so opening one merge document does not publish the
// whole list once per row.
void ConflictListModel::refreshMergeToolStates() {
  for (const ConflictedFileSelectionState& row : selectionStates()) {
    const bool open = isMergeToolOpen(row.relativePath);
    if (open == row.isMergeToolOpen) continue;
    ConflictedFileSelectionState changed = row;
    changed.isMergeToolOpen = open;
    updateSelectionState(changed);
  }
}

std::optional<ConflictedFileSelectionState> ConflictListModel::rowOrSelected(
    const std::optional<ConflictedFileSelectionState>& row) const {
  return row ? row : selectedSelectionState();
}

std::optional<ConflictedFileSelectionState> ConflictListModel::listedRow(const QString& relativePath) const {
  for (const ConflictedFileSelectionState& row : selectionStates())
    if (row.relativePath == relativePath) return row;
  return std::nullopt;
}

// Actions are queued with a path, not a row, and look the row up when they run, since earlier
// actions may have changed it. Two quick presses on a side thus choose it and then clear it. If
// the path is no longer listed, `unlisted` runs when given; otherwise the action is dropped.
void ConflictListModel::enqueueAction(const QString& relativePath, Action action,
                                      std::function<void()> unlisted) {
  m_pendingActions.push_back(
      [this, relativePath, action = std::move(action), unlisted = std::move(unlisted)] {
        if (const std::optional<ConflictedFileSelectionState> row = listedRow(relativePath))
          action(*row);
        else if (unlisted)
          unlisted();
      });
  runActions();
}

void ConflictListModel::runActions() {
  // An action may set off another through the publishers. That one is only queued, and the loop
  // already running picks it up, so actions do not nest.
  if (m_isRunningActions) return;
  // An observer may let go of the last reference during an action. This one is declared before
  // `finish`, so the flag is reset while the model still exists.
  const std::shared_ptr<ConflictListModel> keepAlive = shared_from_this();
  m_isRunningActions = true;
  struct Finish {
    bool& running;
    ~Finish() { running = false; }
  } finish{m_isRunningActions};
  // Stops as soon as an action has begun a write; the write's completion calls this method again
  // for the rest.
  while (!m_pathBeingWritten && !m_pendingActions.empty()) {
    const std::function<void()> next = std::move(m_pendingActions.front());
    // Taken off the queue before it runs, because the action may add others.
    m_pendingActions.pop_front();
    next();
  }
}

// Runs one write on the pool and reports to `done` on the main thread. It is reached from queued
// actions, and the queue stands still while a path is being written, so writes do not overlap.
// Without a repository it returns without calling `done`, and the queue goes on.
void ConflictListModel::writeRepository(const QString& relativePath, Write write, WriteDone done) {
  std::shared_ptr<Repository> opened = repository();
  if (!opened) return;
  // Set before the work leaves the main thread, so a status read that arrives meanwhile passes
  // over this row.
  m_pathBeingWritten = relativePath;
  // The rows were listed during this operation; once it has ended (git
  // merge --abort, or its commit) they name conflicts that are gone.
  const bool listedDuringOperation = m_resetState && m_resetState->repositoryState != RepositoryState::normal;
  // The write waits for the repository's lock, which other work may hold,
  // and briefly for git's index lock: never on the main thread.
  platform::runOnPool(
      m_writesToken, [weak = weak_from_this(), token = m_writesToken, opened = std::move(opened),
                      write = std::move(write), done = std::move(done), listedDuringOperation]() mutable {
        if (token.isCancelled()) return;
        WriteOutcome outcome;
        try {
          // Checked on the pool just before the write, as the operation may have ended while the
          // work was waiting. Rows listed outside an operation skip the check.
          if (listedDuringOperation && opened->state() == RepositoryState::normal)
            outcome.failure = ActionRefusal::Reason::operationEnded;
          else
            outcome.change = write(*opened);
        } catch (const IndexLockedError& error) {
          outcome.failure = ActionRefusal::Reason::indexLocked;
          outcome.detail = error.lockPath();
        } catch (const std::exception& error) {
          // Other errors keep the outcome's initial reason and pass on their text.
          outcome.detail = QString::fromUtf8(error.what());
        }
        // The repository goes back with the outcome, so that it is let go on the
        // main thread.
        platform::DispatchQueue::main().async(
            [weak, opened = std::move(opened), outcome = std::move(outcome), done = std::move(done)] {
              const std::shared_ptr<ConflictListModel> self = weak.lock();
              if (!self) return;
              // Cleared first, since runActions() below does nothing while a path is set. `done`
              // comes before it so that the next action sees the row as this write left it.
              self->m_pathBeingWritten.reset();
              done(outcome);
              self->scheduleStatusUpdate();
              self->runActions();
            });
      });
}

// The target is fixed at the press, so moving the selection while the action waits does not
// redirect it; the choice to flip is read when the action runs.
void ConflictListModel::toggleOurs(const std::optional<ConflictedFileSelectionState>& row) {
  const std::optional<ConflictedFileSelectionState> target = rowOrSelected(row);
  if (!target) return;
  enqueueAction(target->relativePath, [this](ConflictedFileSelectionState listed) {
    listed.setOursSelected(!listed.isOursSelected());
    updateSelectionState(listed);
  });
}

void ConflictListModel::toggleTheirs(const std::optional<ConflictedFileSelectionState>& row) {
  const std::optional<ConflictedFileSelectionState> target = rowOrSelected(row);
  if (!target) return;
  enqueueAction(target->relativePath, [this](ConflictedFileSelectionState listed) {
    listed.setTheirsSelected(!listed.isTheirsSelected());
    updateSelectionState(listed);
  });
}

// An open merge tool goes before a chosen side, and a chosen side before opening the tool anew.
// With both sides chosen or neither, the file goes to the merge tool if it can be merged, and
// otherwise nothing happens.
void ConflictListModel::resolve(const std::optional<ConflictedFileSelectionState>& row) {
  const std::optional<ConflictedFileSelectionState> target = rowOrSelected(row);
  if (!target) return;
  enqueueAction(target->relativePath, [this](const ConflictedFileSelectionState& listed) {
    if (listed.isResolved) return;
    if (listed.isMergeToolOpen) {
      openMergeTool(listed);
      return;
    }
    if (listed.isOursSelected() != listed.isTheirsSelected()) {
      resolveListedWithSelectedSide(listed);
      return;
    }
    if (listed.isMergeable) openMergeTool(listed);
  });
}

void ConflictListModel::resolveWithSelectedSide(const ConflictedFileSelectionState& row) {
  enqueueAction(row.relativePath, [this](const ConflictedFileSelectionState& listed) {
    resolveListedWithSelectedSide(listed);
  });
}

// Expects a row with one side chosen: if ours is not selected, theirs is written. The row changes
// only once the write has reported back.
void ConflictListModel::resolveListedWithSelectedSide(const ConflictedFileSelectionState& row) {
  const QString path = row.relativePath;
  const ConflictSummaryReference side =
      row.isOursSelected() ? ConflictSummaryReference::mine : ConflictSummaryReference::theirs;
  writeRepository(
      path, [path, side](const Repository& opened) { return resolveConflict(opened, path, side); },
      [this, path](const WriteOutcome& outcome) {
        if (!outcome.change) {
          refuse(path, outcome.failure, outcome.detail);
          return;
        }
        // Looked up again because the list may have started over during the write; the row passed
        // in may be gone or out of date.
        std::optional<ConflictedFileSelectionState> resolved = listedRow(path);
        if (resolved) resolved->isResolved = true;
        if (*outcome.change == ConflictChange::made) {
          if (!resolved) return;
          resolved->isResolvedElsewhere = false;
          // This resolution was made by the list, so it goes through the method that counts it.
          updateSelectionState(*resolved);
          return;
        }
        if (resolved) {
          resolved->isResolvedElsewhere = true;
          resolved->setOursSelected(false);
          resolved->setTheirsSelected(false);
          // The file was already free of conflict when the write came to it. The row follows the
          // index uncounted, without a chosen side, and the refusal below tells why nothing was
          // written.
          followIndex(*resolved);
        }
        refuse(path, ActionRefusal::Reason::notConflicted);
      });
}

void ConflictListModel::openMergeTool(const ConflictedFileSelectionState& row) {
  // Put off to a later turn of the main queue, so the window does not open in the middle of a
  // running action. If model or document is gone by then, or the document is not a host, nothing
  // opens.
  platform::DispatchQueue::main().async([weak = weak_from_this(), path = row.relativePath] {
    const std::shared_ptr<ConflictListModel> self = weak.lock();
    const std::shared_ptr<RepositoryDocument> repositoryDocument = self ? self->document() : nullptr;
    if (const auto host = std::dynamic_pointer_cast<ConflictListHost>(repositoryDocument))
      host->openMergeTool(path);
  });
}

void ConflictListModel::revert(const std::optional<ConflictedFileSelectionState>& row,
                               RevertConfirmation confirm) {
  const std::optional<ConflictedFileSelectionState> target = rowOrSelected(row);
  if (!target) return;
  revertOnceConfirmed(target->relativePath, std::move(confirm), std::nullopt);
}

// Runs up to twice for one revert. The first pass has no agreement and either reverts at once or
// asks; the answer calls it again with the row and generation that were asked about, and goes
// through the queue like any other action.
void ConflictListModel::revertOnceConfirmed(const QString& relativePath, RevertConfirmation confirm,
                                            std::optional<Agreement> agreed) {
  // An answer is for the row it was asked about: one that comes after the
  // row changed, or after the list started over, reverts nothing and says so.
  const bool answered = agreed.has_value();
  const auto changedMeanwhile = [this, relativePath] {
    refuse(relativePath, ActionRefusal::Reason::changedWhileAsked);
  };
  enqueueAction(
      relativePath,
      [this, confirm = std::move(confirm), agreed = std::move(agreed),
       changedMeanwhile](const ConflictedFileSelectionState& listed) {
        if (agreed) {
          // The row comparison catches a change to the file, and the generation catches a list
          // that was emptied and filled again with an equal row.
          if (listed != agreed->row || m_generation != agreed->generation)
            changedMeanwhile();
          else
            revertListed(listed);
          return;
        }
        if (!listed.isResolved) return;
        // The actions before this one, or git, may have changed the
        // resolution since the press: ask about what is there now.
        if (confirm && listed.revertAsksFirst()) {
          // The action ends once the question is put, so the queue goes on while it is open. That
          // is why the row is copied into the agreement and checked again later.
          confirm(listed, [weak = weak_from_this(), confirm, asked = Agreement{listed, m_generation}] {
            if (const std::shared_ptr<ConflictListModel> self = weak.lock())
              self->revertOnceConfirmed(asked.row.relativePath, confirm, asked);
          });
          return;
        }
        revertListed(listed);
      },
      answered ? std::function<void()>(changedMeanwhile) : std::function<void()>());
}

// Changes only the copy it is given; the caller publishes it, with or without counting.
void ConflictListModel::unresolve(ConflictedFileSelectionState& row) {
  row.isResolved = false;
  row.isResolvedElsewhere = false;
  // The card offers both resolutions again.
  row.setOursSelected(false);
  row.setTheirsSelected(false);
}

// Puts the conflict back in the index and then sets the row by what the write found. As in
// resolving, a failure leaves the row alone and is reported.
void ConflictListModel::revertListed(const ConflictedFileSelectionState& row) {
  const QString path = row.relativePath;
  writeRepository(
      path, [path](const Repository& opened) { return restoreConflict(opened, path); },
      [this, path](const WriteOutcome& outcome) {
        if (!outcome.change) {
          refuse(path, outcome.failure, outcome.detail);
          return;
        }
        std::optional<ConflictedFileSelectionState> reverted = listedRow(path);
        switch (*outcome.change) {
          case ConflictChange::made:
            if (!reverted) return;
            unresolve(*reverted);
            // Lowers the count that the resolution raised.
            updateSelectionState(*reverted);
            break;
          case ConflictChange::alreadyConflicted:
            if (reverted) {
              unresolve(*reverted);
              // The conflict was back before this write, so the row only follows and the count
              // stays.
              followIndex(*reverted);
            }
            refuse(path, ActionRefusal::Reason::alreadyConflicted);
            break;
          case ConflictChange::noRecord:
          case ConflictChange::notConflicted:
            // Nothing could be restored, so the row stays resolved.
            refuse(path, ActionRefusal::Reason::noRecord);
            break;
        }
      });
}

// Goes through the queue, so it waits for a write under way. The count rises only if the row was
// still unresolved when this runs.
void ConflictListModel::markResolved(const QString& relativePath) {
  enqueueAction(relativePath, [this](ConflictedFileSelectionState resolved) {
    resolved.isResolved = true;
    // The index may have told the list first; the merge tool is who did it.
    resolved.isResolvedElsewhere = false;
    updateSelectionState(resolved);
  });
}

}  // namespace vantry
