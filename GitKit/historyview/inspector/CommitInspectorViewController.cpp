/*
 * Turns the window's selection into a list of top-level items and serves them to the outline as
 * its data source. Showing the view sets up the subscriptions, whose callbacks ask for updates;
 * these pass through the event queue and a restarting timer before a task begins. A task rebuilds
 * the items, yields once, loads the changed files asynchronously, then assigns changesets and
 * reloads the outline. The steps share an `UpdateTask`, whose flag stops a superseded run at its
 * next step. Data source calls go to the changed-files list first, and the controller answers what
 * that list leaves open.
 */
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"

#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/Delta.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/inspector/CITreeItem.h"
#include "GitKit/historyview/inspector/CommitInspectorCell.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorFileList.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "platform/NotificationCenter.h"
#include "platform/Throttle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

namespace {

using Type = CIItem::CIItemType;

std::shared_ptr<RepositoryDocument> documentOf(const std::shared_ptr<RepositoryController>& controller) {
  return controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
}

// The files of a commit diff by kind and paths, in order; none for no
// result or another kind of result.
std::optional<std::vector<LiteDeltaKey>> deltaKeys(const std::shared_ptr<const CommitDiffResult>& result) {
  // The cast of a null pointer is null too, so no result and another kind share this branch. A
  // diff without files gives an empty list instead, which compares as different from nullopt.
  const auto* internal = dynamic_cast<const InternalCommitDiffResult*>(result.get());
  if (!internal) return std::nullopt;
  std::vector<LiteDeltaKey> keys;
  for (const Delta& delta : internal->diff()) keys.push_back(delta.liteDeltaKey());
  return keys;
}

}  // namespace

// Starts with one card, subject and divider without a changeset, which stand until the first
// update replaces them. The file list root is made once here but joins the top level only when an
// update places it.
CommitInspectorViewController::CommitInspectorViewController(QObject* parent)
    : QObject(parent),
      m_rootFileListItem(std::make_shared<CIItem>(Type::fileListRoot, std::nullopt)),
      m_topLevelItems{std::make_shared<CIItem>(Type::card, std::nullopt),
                      std::make_shared<CIItem>(Type::subject, std::nullopt),
                      std::make_shared<CIItem>(Type::divider, std::nullopt)} {
  m_updateTimer.setSingleShot(true);
  m_updateTimer.setInterval(kUpdateDelay);
  connect(&m_updateTimer, &QTimer::timeout, this, [this] { startUpdateTask(); });
}

CommitInspectorViewController::~CommitInspectorViewController() {
  // Callbacks may still hold the task, so it is marked as well as released.
  if (m_updateTask) m_updateTask->cancelled = true;
  // The outline belongs to the view's widget tree, which can outlive this controller, so it must
  // not keep a pointer to it.
  if (m_outlineView) m_outlineView->setDataSource(nullptr);
}

CommitInspectorContentView* CommitInspectorViewController::view() {
  if (!m_view) loadView();
  return m_view;
}

void CommitInspectorViewController::loadView() {
  m_view = new CommitInspectorContentView;
  auto* layout = new QVBoxLayout(m_view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_outlineView = new CommitInspectorOutlineView(m_view);
  m_view->setOutlineView(m_outlineView);
  layout->addWidget(m_outlineView, 1);
  // The factory function may be unset or return null; the bar is then left out and `m_filterBar`
  // stays null.
  if (const auto& makeFilterBar = CommitInspectorFileListFactory::shared().makeFilterBar) {
    m_filterBar = makeFilterBar(m_view);
    if (m_filterBar) layout->addWidget(m_filterBar);
  }
  m_outlineView->setDataSource(this);
  m_view->installEventFilter(this);
  // Both are plain pointers to children of the view. Clearing them is what the null checks in
  // later steps rely on when the view goes away during an update.
  connect(m_view, &QObject::destroyed, this, [this] {
    m_outlineView = nullptr;
    m_filterBar = nullptr;
  });
}

bool CommitInspectorViewController::eventFilter(QObject* watched, QEvent* event) {
  // The type first: while the view is being destroyed it still sends events
  // here, and reading the pointer then would treat it as a whole view.
  if (event->type() == QEvent::Show && watched == m_view) {
    viewWillAppear();
    // Runs on a later turn of the event loop, after the show event has been handled. With `this`
    // as context the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] { viewDidAppear(); });
  }
  return QObject::eventFilter(watched, event);
}

ChangesetContext* CommitInspectorViewController::changesetContext() const {
  return m_view ? vantry::changesetContext(m_view.data()) : nullptr;
}

std::shared_ptr<RepositoryController> CommitInspectorViewController::repositoryController() const {
  return m_view ? vantry::repositoryController(m_view.data()) : nullptr;
}

void CommitInspectorViewController::setIncludeTree(bool include) {
  if (include == m_includeTree) return;
  m_includeTree = include;
  // Before the view exists the flag is just stored; the update that follows the first appearance
  // reads it.
  if (isViewLoaded()) setNeedsUpdate();
}

void CommitInspectorViewController::setIncludeFileList(bool include) {
  if (include == m_includeFileList) return;
  m_includeFileList = include;
  if (isViewLoaded()) setNeedsUpdate();
}

std::vector<Changeset> CommitInspectorViewController::inspectedChangesets() const {
  std::vector<Changeset> result;
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryDocument> document = documentOf(controller);
  if (document && document->diffContext() == DiffContext::workspace) {
    // The working copy shows the two sides of a merge conflict, or nothing.
    if (const std::shared_ptr<ConflictStatus>& conflicts = controller->conflictStatus()) {
      const ConflictStatusState state = conflicts->state();
      // Our side comes first and theirs second. A missing side leaves no gap, so their commit
      // alone ends up at index 0.
      for (const std::optional<Commit>& side : {state.ourCommit, state.theirCommit})
        if (side) result.push_back(Changeset::forCommit(*side));
    }
    // Returns even when empty: in the workspace context the selection is not consulted.
    return result;
  }
  if (const ChangesetContext* context = changesetContext()) {
    for (const std::optional<Changeset>& side : {context->firstChangeset(), context->secondChangeset()})
      if (side) result.push_back(*side);
  }
  return result;
}

std::optional<Changeset> CommitInspectorViewController::secondInspectedChangeset() const {
  const std::vector<Changeset> changesets = inspectedChangesets();
  return changesets.size() >= 2 ? std::optional(changesets[1]) : std::nullopt;
}

// Looks at the first two changesets only. If the first is neither commit nor stash and the second
// is a commit, the second is returned.
std::optional<Changeset> CommitInspectorViewController::firstInspectedCommit() const {
  const std::vector<Changeset> changesets = inspectedChangesets();
  for (size_t i = 0; i < std::min<size_t>(changesets.size(), 2); ++i)
    if (changesets[i].isCommitOrStash()) return changesets[i];
  return std::nullopt;
}

void CommitInspectorViewController::setNeedsUpdate() {
  // Counted before the call is queued, so `hasPendingUpdate()` is true as soon as this method
  // returns. The queued call lowers the count and starts the timer in one go, which leaves no
  // moment in between where nothing seems pending.
  ++m_queuedRequests;
  QMetaObject::invokeMethod(
      this,
      [this] {
        --m_queuedRequests;
        scheduleUpdate();
      },
      Qt::QueuedConnection);
}

// Covers the stages in turn: requests still in the event queue, the immediate update, the delay
// timer, and a task that has started but not ended.
bool CommitInspectorViewController::hasPendingUpdate() const {
  return m_queuedRequests > 0 || m_immediateUpdates > 0 || m_updateTimer.isActive() ||
         (m_updateTask && !m_updateTask->cancelled);
}

// Cancels the running task at once instead of when the timer fires, and restarts the delay.
// Requests at 0, 150 and 300 ms therefore lead to one update at about 500 ms.
void CommitInspectorViewController::scheduleUpdate() {
  if (m_updateTask) m_updateTask->cancelled = true;
  m_updateTask.reset();
  m_updateTimer.start();
}

void CommitInspectorViewController::startUpdateTask() {
  if (m_updateTask) m_updateTask->cancelled = true;
  // Stored before `update()` runs, since that may end synchronously and `endUpdate()` recognises
  // the current task by this pointer. The task is passed by value, so it survives the reset of the
  // member.
  m_updateTask = std::make_shared<UpdateTask>();
  update(m_updateTask);
}

// First step of an update. From here on each way out within a step goes through `endUpdate()`,
// which turns the animations back on and settles the pending state; a plain return would leave the
// update counted as running.
void CommitInspectorViewController::update(std::shared_ptr<UpdateTask> task) {
  if (m_fileListController) m_fileListController->setAnimationsEnabled(false);
  if (task->cancelled) return endUpdate(*task);
  // Without a window there is no selection to follow. The update ends with the outline untouched
  // and no `updateDidFinish()`.
  if (!m_view || !m_view->window() || !repositoryWindow(m_view)) return endUpdate(*task);

  // Made by the first update that wants the list and kept from then on. Turning the list off later
  // removes its root item from the outline, not this object.
  if (m_includeFileList && !m_fileListController) {
    if (const auto& makeList = CommitInspectorFileListFactory::shared().makeList)
      m_fileListController = makeList(m_outlineView, m_rootFileListItem, m_filterBar);
  }
  if (m_fileListController) {
    m_fileListController->setRepositoryController(repositoryController());
    m_fileListController->observeSelectedPaths();
  }

  const ChangesetContext* context = changesetContext();
  // Judged by the selection and not by `inspectedChangesets()`, so the two sides of a merge
  // conflict do not count as a comparison by themselves.
  const bool comparing = context && context->selectedChangesets().size() == 2;
  m_outlineView->setAllowsEmptySelection(!comparing);
  m_outlineView->setAllowsMultipleSelection(!comparing);

  const std::vector<Changeset> inspected = inspectedChangesets();
  // The bound keeps the iterator inside a shorter list; for an empty one it equals `begin()` and
  // the count is 0.
  const auto firstTwoEnd = inspected.begin() + std::ptrdiff_t(std::min<size_t>(inspected.size(), 2));
  task->commits = size_t(
      std::count_if(inspected.begin(), firstTwoEnd, [](const Changeset& c) { return c.isCommitOrStash(); }));
  // The items are new for each update: two commits give six, one gives three, none leaves the list
  // empty. The tree and file list roots are put back in `finishUpdate()`.
  m_topLevelItems.clear();
  for (size_t i = 0; i < task->commits; ++i)
    for (const Type type : {Type::card, Type::subject, Type::divider})
      m_topLevelItems.push_back(std::make_shared<CIItem>(type, std::nullopt));

  // Lets other main-thread work run before the changed files are asked for.
  QTimer::singleShot(0, this, [this, task] { updateAfterYield(task); });
}

void CommitInspectorViewController::updateAfterYield(std::shared_ptr<UpdateTask> task) {
  if (task->cancelled) return endUpdate(*task);
  ChangesetContext* context = changesetContext();
  // Goes on with no files instead of stopping, so the outline is still reloaded.
  if (!context) return finishUpdate(task, {});
  // The answer may arrive after the controller is gone, hence the guarded pointer. The path filter
  // is copied now, so the files are filtered by the value at the time of the request.
  context->loadSelectedDeltas([self = QPointer<CommitInspectorViewController>(this), task,
                               pathspec = m_pathspec](std::vector<DeltaLite> files) {
    if (self) self->finishUpdate(task, filteredByPathspec(std::move(files), pathspec));
  });
}

void CommitInspectorViewController::finishUpdate(std::shared_ptr<UpdateTask> task,
                                                 std::vector<DeltaLite> files) {
  // The view may have been destroyed while the files were loading, which clears `m_outlineView`.
  if (task->cancelled || !m_outlineView) return endUpdate(*task);
  if (m_fileListController) {
    m_fileListController->setUnfilteredFileRepresentations(std::move(files));
    m_fileListController->updateAvailableExtensions();
  }
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  // Made once, as soon as a repository is available, and reused by later updates together with its
  // tree cache.
  if (!m_rootTreeListItem && controller && controller->repository())
    m_rootTreeListItem =
        std::make_shared<CITreeItem>(std::make_shared<TreeCache>(controller->repository()), std::nullopt);

  // Adds or removes a root without ever doubling it, which matters when an immediate and a
  // debounced update both finish on the same list. Calling it for the tree first puts the tree
  // before the files in a freshly built list.
  const auto place = [this](const std::shared_ptr<CIItem>& item, bool include) {
    const auto found = std::find(m_topLevelItems.begin(), m_topLevelItems.end(), item);
    if (include && found == m_topLevelItems.end()) m_topLevelItems.push_back(item);
    if (!include && found != m_topLevelItems.end()) m_topLevelItems.erase(found);
  };
  if (m_rootTreeListItem) place(m_rootTreeListItem, m_includeTree);
  place(m_rootFileListItem, m_includeFileList);

  const std::vector<Changeset> inspected = inspectedChangesets();
  const std::optional<Changeset> first = firstInspectedCommit();
  const std::optional<Changeset> second = secondInspectedChangeset();
  // An immediate update may end after a debounced one replaced the items:
  // only the items there are get a changeset.
  if (task->commits != 0 && first && m_topLevelItems.size() >= 3)
    for (size_t i = 0; i < 3; ++i) m_topLevelItems[i]->setChangeset(first);
  // Items 3 to 5 are the card, subject and divider of the second commit. The loop also passes over
  // the roots behind them; the tree root gets its own changeset further down.
  if (task->commits == 2 && second)
    for (size_t i = 3; i < m_topLevelItems.size(); ++i) m_topLevelItems[i]->setChangeset(second);

  if (m_rootTreeListItem) {
    // The row and its rectangle are those of the outline before the reload below. A tree scrolled
    // out of sight is collapsed, one that is at least partly visible keeps its state, and a row of
    // -1 means it is not in the outline yet.
    const int row = m_outlineView->rowForItem(CommitInspectorOutlineItem(m_rootTreeListItem));
    if (m_includeTree && row >= 0 &&
        !m_outlineView->rectOfRow(row).intersects(m_outlineView->viewport()->rect()))
      m_outlineView->collapseItem(CommitInspectorOutlineItem(m_rootTreeListItem));
    // The tree takes the first inspected changeset whatever its kind, unlike the cards, which need
    // a commit or stash.
    m_rootTreeListItem->setChangeset(inspected.empty() ? std::nullopt : std::optional(inspected.front()));
  }

  // Comes after the items and their changesets are in place, because the outline reads both
  // through the data source. The file list root is expanded afterwards, when the outline knows it.
  m_outlineView->reloadData();
  if (m_includeFileList) m_outlineView->expandItem(CommitInspectorOutlineItem(m_rootFileListItem), true);
  if (m_fileListController) m_fileListController->selectRows({});
  ++m_finishedUpdates;
  // Ended before the signal, so a slot that asks `hasPendingUpdate()` no longer sees this update,
  // and the finished count already includes it.
  endUpdate(*task);
  Q_EMIT updateDidFinish();
}

void CommitInspectorViewController::endUpdate(const UpdateTask& task) {
  if (m_fileListController) m_fileListController->setAnimationsEnabled(true);
  // Must run once per immediate task: a second call would lower the count too far, and a missing
  // one would keep `hasPendingUpdate()` true.
  if (task.immediate) --m_immediateUpdates;
  // Every way out ends the running update, also one that found no window
  // or no outline, so that nothing waits for it.
  if (m_updateTask.get() == &task) m_updateTask.reset();
}

// Paths are compared whole and case-sensitively, not as patterns or folders: an entry `src` does
// not keep `src/a.cpp`.
std::vector<DeltaLite> CommitInspectorViewController::filteredByPathspec(std::vector<DeltaLite> files,
                                                                         const QStringList& pathspec) {
  if (pathspec.isEmpty()) return files;
  std::erase_if(files, [&](const DeltaLite& file) { return !pathspec.contains(file.displayPath()); });
  return files;
}

void CommitInspectorViewController::setUpSubscriptions() {
  // Subscribes once. If neither document nor context was found, the list stays empty and the next
  // appearance tries again. The immediate update below is queued on every call.
  if (m_sinks.empty()) {
    const std::shared_ptr<RepositoryController> controller = repositoryController();
    const std::shared_ptr<RepositoryDocument> document = documentOf(controller);
    ChangesetContext* context = changesetContext();
    const QPointer<CommitInspectorViewController> self(this);
    if (document)
      m_sinks.push_back(document->pathspecPublisher().subscribe([self](const QStringList& pathspec) {
        if (!self || self->m_pathspec == pathspec) return;
        self->m_pathspec = pathspec;
        self->setNeedsUpdate();
      }));
    if (context)
      m_sinks.push_back(
          context->selectedChangesetsPublisher().subscribe([self](const std::vector<Changeset>&) {
            if (self) self->setNeedsUpdate();
          }));
    if (document) {
      // Shared with the callback to remember the last value. It starts empty, so the first context
      // delivered always counts as a change.
      auto last = std::make_shared<std::optional<DiffContext>>();
      m_sinks.push_back(
          document->diffContextPublisher().subscribe([self, last](const DiffContext& diffContext) {
            if (*last == diffContext) return;
            *last = diffContext;
            if (self) self->setNeedsUpdate();
          }));
    }
    if (context) {
      // Created before the subscription that feeds it.
      m_commitDiffThrottle = std::make_unique<platform::Throttle<std::optional<std::vector<LiteDeltaKey>>>>(
          kCommitDiffThrottle, true, [self](const std::optional<std::vector<LiteDeltaKey>>&) {
            if (self) self->setNeedsUpdate();
          });
      // The outer optional is empty until something has been delivered, the inner one when there
      // is no usable diff. A first delivery without a diff is therefore still passed on.
      auto last = std::make_shared<std::optional<std::optional<std::vector<LiteDeltaKey>>>>();
      m_sinks.push_back(context->selectedCommitDiffPublisher().subscribe(
          [self, last](const std::shared_ptr<const CommitDiffResult>& result) {
            // Results are compared by their keys, so a new result object listing the same files in
            // the same order asks for no update.
            std::optional<std::vector<LiteDeltaKey>> keys = deltaKeys(result);
            if (*last == keys) return;
            *last = keys;
            // Delivered on the main thread: the throttle's timer lives there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, keys] {
                  if (self && self->m_commitDiffThrottle) self->m_commitDiffThrottle->send(keys);
                },
                Qt::AutoConnection);
          }));
    }
    if (document)
      m_sinks.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          changesetNotifications::kDocumentNeedsCommitInspectorUpdate, document.get(),
          [self](const platform::Notification&) {
            if (self) self->setNeedsUpdate();
          }));
  }
  // Not debounced and not cancelled by newer requests.
  auto immediate = std::make_shared<UpdateTask>();
  // This task never becomes `m_updateTask`, which is why `scheduleUpdate()` cannot cancel it.
  // `hasPendingUpdate()` learns of it through the counter instead.
  immediate->immediate = true;
  ++m_immediateUpdates;
  QMetaObject::invokeMethod(
      this, [this, immediate] { update(immediate); }, Qt::QueuedConnection);
}

void CommitInspectorViewController::viewWillAppear() {
  if (m_isFirstAppearance) {
    // Expands all items but the last: of the initial three, the card and the subject but not the
    // divider. Written as `i + 1 <` because `size() - 1` would wrap around on an empty list.
    for (size_t i = 0; i + 1 < m_topLevelItems.size(); ++i)
      m_outlineView->expandItem(CommitInspectorOutlineItem(m_topLevelItems[i]), false);
    m_isFirstAppearance = false;
  }
  m_outlineView->expandItem(CommitInspectorOutlineItem(m_rootFileListItem), false);
  if (m_fileListController) m_fileListController->selectRows({});

  RepositoryWindow* window = repositoryWindow(m_view);
  if (!window) return;
  if (auto* document = dynamic_cast<RepositoryDocument*>(window->document())) {
    document->repositoryController();
    // Brackets the setup alone: the immediate update is queued, so it runs after the context has
    // been popped. Push and pop must stay paired.
    pushRefreshContext(RefreshContext::preparation);
    setUpSubscriptions();
    popRefreshContext();
  } else {
    // With no repository document in the window yet, the setup is left to a callback, which checks
    // that the controller still exists.
    window->perform(true, [self = QPointer<CommitInspectorViewController>(this)] {
      if (self) self->setUpSubscriptions();
    });
  }
}

void CommitInspectorViewController::viewDidAppear() {
  // The view may have been destroyed in the turn since it was shown.
  if (!m_outlineView) return;
  m_outlineView->reloadData();
  // The list is made by an update, so it may not exist at the first appearance; `update()` then
  // does the same wiring.
  if (!m_fileListController) return;
  m_fileListController->selectRows({});
  m_fileListController->setRepositoryController(repositoryController());
  m_fileListController->observeSelectedPaths();
}

void CommitInspectorViewController::filterFileList() {
  if (m_filterBar) m_filterBar->setFocus(Qt::ShortcutFocusReason);
}

// An empty answer from the changed-files list means the item is not its own. This order must match
// in `child()` and `isItemExpandable()`, or the outline would get a count from one source and
// children from the other.
int CommitInspectorViewController::numberOfChildren(const CommitInspectorOutlineItem& item) {
  if (m_fileListController)
    if (const std::optional<int> answer = m_fileListController->numberOfChildren(item)) return *answer;
  if (item.isRoot()) return int(m_topLevelItems.size());
  return item.inspectorItem() ? int(item.inspectorItem()->children().size()) : 0;
}

CommitInspectorOutlineItem CommitInspectorViewController::child(int index,
                                                                const CommitInspectorOutlineItem& item) {
  if (m_fileListController)
    if (std::optional<CommitInspectorOutlineItem> answer = m_fileListController->child(index, item))
      return *answer;
  // `at()` throws for an index outside the list, so the index has to stay below what
  // `numberOfChildren()` reports for the same item.
  if (item.isRoot()) return CommitInspectorOutlineItem(m_topLevelItems.at(size_t(index)));
  if (item.inspectorItem())
    return CommitInspectorOutlineItem(item.inspectorItem()->children().at(size_t(index)));
  return {};
}

bool CommitInspectorViewController::isItemExpandable(const CommitInspectorOutlineItem& item) {
  if (m_fileListController)
    if (const std::optional<bool> answer = m_fileListController->isItemExpandable(item)) return *answer;
  if (!item.inspectorItem()) return false;
  // A subject can be expanded even while it has no children; other items need at least one.
  return item.isInspectorItem(Type::subject) || item.inspectorItem()->numberOfChildren() > 0;
}

QWidget* CommitInspectorViewController::viewForItem(const CommitInspectorOutlineItem& item, QWidget* parent) {
  if (m_fileListController)
    if (QWidget* view = m_fileListController->viewForItem(item, parent)) return view;
  if (!item.inspectorItem()) return nullptr;
  CommitInspectorCell* cell = CommitInspectorCell::make(item.inspectorItem()->type(), parent);
  // The item must be set before `updateCell()`, which reads its content from it.
  cell->setItem(item.inspectorItem());
  cell->updateCell();
  return cell;
}

std::optional<int> CommitInspectorViewController::heightOfDrawnItem(const CommitInspectorOutlineItem& item) {
  return m_fileListController ? m_fileListController->heightOfDrawnItem(item) : std::nullopt;
}

void CommitInspectorViewController::drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                                             const QStyleOptionViewItem& option) {
  if (m_fileListController) m_fileListController->drawItem(item, painter, option);
}

QString CommitInspectorViewController::textOfDrawnItem(const CommitInspectorOutlineItem& item) {
  if (!m_fileListController) return {};
  return m_fileListController->textOfDrawnItem(item).value_or(QString());
}

bool CommitInspectorViewController::isGroupItem(const CommitInspectorOutlineItem& item) {
  return item.fileListRow() == CommitInspectorOutlineItem::FileListRow::directoryGroup;
}

bool CommitInspectorViewController::shouldSelectItem(const CommitInspectorOutlineItem& item) {
  // An inspector item is judged by its type alone, so cards, subjects and dividers cannot be
  // selected while tree entries can. Other rows need a file, which rules out directory groups
  // without one.
  if (item.inspectorItem()) return item.isInspectorItem(Type::treeEntry);
  return item.file() != nullptr;
}

void CommitInspectorViewController::selectionDidChange(
    const std::vector<CommitInspectorOutlineItem>& selected) {
  if (m_fileListController) m_fileListController->selectionDidChange(selected);
}

}  // namespace vantry
