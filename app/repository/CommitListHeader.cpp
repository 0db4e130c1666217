/*
 * Feeds the Workspace row's model from two subscriptions, one for the item count and one for the
 * highlight, and hands the row's view to the history list. setDocument() renews the first and
 * setTableView() the second, which viewForHeaderRow() renews again whenever the list asks for the
 * row. Callbacks reach the header only through a weak pointer to m_self, so one that arrives after
 * its destruction does nothing.
 */
#include "app/repository/CommitListHeader.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/historyview/list/HeaderRowHighlightWatcher.h"
#include "app/repository/ConflictListHost.h"
#include "app/repository/WorkspaceCellModel.h"
#include "app/repository/WorkspaceCellView.h"
#include "platform/DispatchQueue.h"

#include <QAbstractItemView>

#include <functional>

namespace vantry {

// m_self holds the header's address in a shared pointer that only the header owns: once it is
// destroyed, weak.lock() gives null.
CommitListHeader::CommitListHeader()
    : m_model(std::make_shared<WorkspaceCellModel>()), m_self(std::make_shared<CommitListHeader*>(this)) {}

// Ends both subscriptions while the model their callbacks write to still exists.
CommitListHeader::~CommitListHeader() {
  m_highlightSink.reset();
  m_itemCountSink.reset();
}

void CommitListHeader::setDocument(const std::shared_ptr<RepositoryDocument>& document) {
  m_document = document;
  subscribeToItemCount();
}

void CommitListHeader::setTableView(QAbstractItemView* tableView) {
  // Dropped here because subscribeToHighlight() returns early for a table that is null or in no
  // window yet, which would leave the old table's watcher in place.
  if (tableView != m_tableView) m_highlightSink.reset();
  m_tableView = tableView;
  subscribeToHighlight(true);
}

void CommitListHeader::subscribeToItemCount() {
  const std::shared_ptr<RepositoryDocument> owner = document();
  const std::shared_ptr<LocalChangesDiffManager> changes = owner ? owner->localChangesDiffManager() : nullptr;
  const std::shared_ptr<RepositoryController> controller = owner ? owner->repositoryController() : nullptr;
  const std::shared_ptr<ConflictStatus> conflicts = controller ? controller->conflictStatus() : nullptr;
  // Both sources are needed for a count. Without them the old subscriptions end and the model
  // keeps its last number.
  if (!changes || !conflicts) {
    m_itemCountSink.reset();
    return;
  }
  // The latest value of each source; the count is set once both have one.
  // Both publish on the main thread, where the model is written.
  struct Latest {
    std::optional<int> conflicts;
    std::optional<int> changes;
  };
  // Made anew for each subscription and shared by its two callbacks, so a value from an earlier
  // document is not combined with one from the new document.
  const auto latest = std::make_shared<Latest>();
  const auto apply = [latest, weak = std::weak_ptr<CommitListHeader*>(m_self)] {
    if (!latest->conflicts || !latest->changes) return;
    Q_ASSERT(platform::DispatchQueue::isMainThread());
    // Conflicts win over changes: 2 conflicts and 7 changes give 2, while 0 conflicts and 7
    // changes give 7.
    const int count = *latest->conflicts > 0 ? *latest->conflicts : *latest->changes;
    if (const std::shared_ptr<CommitListHeader*> self = weak.lock())
      (*self)->m_model->setDeltaOrConflictCount(count);
  };
  auto conflictCounts = std::make_shared<platform::Subscription>(
      conflicts->statePublisher().subscribe([latest, apply](const ConflictStatusState& state) {
        latest->conflicts = state.conflictCount;
        apply();
      }));
  auto changeCounts = std::make_shared<platform::Subscription>(changes->allResultsPublisher().subscribe(
      [latest, apply](const LocalChangesDiffManager::Result& result) {
        // An empty result counts as 0 changes, not as no value yet, so it does not hold back the
        // count.
        latest->changes = result ? static_cast<int>(result->diff().size()) : 0;
        apply();
      }));
  // One subscription stands for both, so replacing or resetting it cancels the pair together.
  m_itemCountSink.emplace([conflictCounts, changeCounts] {
    conflictCounts->cancel();
    changeCounts->cancel();
  });
}

void CommitListHeader::subscribeToHighlight(bool updateAtOnce) {
  QAbstractItemView* table = m_tableView;
  QWidget* window = table ? table->window() : nullptr;
  // A widget without a parent is its own window(): the table has not been placed in one yet, and
  // there is no focus or activation to watch.
  if (!table || !window || window == table) return;
  const QPointer<QWidget> windowPointer(window);
  const std::weak_ptr<CommitListHeader*> weak = m_self;
  const auto update = [weak, windowPointer] {
    const std::shared_ptr<CommitListHeader*> self = weak.lock();
    if (self && windowPointer) (*self)->updateHighlight(windowPointer);
  };
  const QPointer<HeaderRowHighlightWatcher> watcher =
      new HeaderRowHighlightWatcher(*table, *window, [update, updateAtOnce] {
        // Only the subscription from setTableView() updates directly. The one made while the list
        // is asking for its row leaves it to the queued update below.
        if (updateAtOnce) update();
        // Once more when the selection and focus have settled.
        platform::DispatchQueue::main().async(update);
      });
  // The QPointer reads null if the watcher is gone by then, and deleting null does nothing.
  m_highlightSink.emplace([watcher] { delete watcher.data(); });
}

void CommitListHeader::updateHighlight(QWidget* window) {
  QAbstractItemView* table = m_tableView;
  // Anything missing, such as the window or the selection model, gives false, so the highlight is
  // turned off instead of keeping its last state.
  const bool highlighted = window && window->isActiveWindow() && table && window->focusWidget() == table &&
                           table->selectionModel() && table->model() &&
                           table->selectionModel()->isRowSelected(0, QModelIndex());
  m_model->setHighlighted(highlighted);
}

QWidget* CommitListHeader::viewForHeaderRow(int) {
  const std::shared_ptr<RepositoryDocument> owner = document();
  const auto host = std::dynamic_pointer_cast<ConflictListHost>(owner);
  const std::shared_ptr<ConflictListModel> conflictList = host ? host->conflictListModel() : nullptr;
  if (!conflictList) return nullptr;
  subscribeToHighlight(false);
  // The list asks again whenever it fills its rows anew or the row comes
  // back into sight, having hidden the row it took: that one is handed back
  // while it shows the same conflict list, rather than another one left
  // hidden beside it, and refreshed with it, each time. One made for
  // another list stays with the table that owns it.
  if (m_view && m_view->conflictListModel() == conflictList) return m_view;
  // The list takes ownership of the new row. m_view is a QPointer, so it turns null when the list
  // deletes the row, and the next call makes another.
  m_view = new WorkspaceCellView(conflictList, m_model);
  return m_view;
}

std::optional<Changeset> CommitListHeader::changesetForHeaderRow(int row) const {
  const std::shared_ptr<RepositoryDocument> owner = document();
  const std::shared_ptr<RepositoryController> controller = owner ? owner->repositoryController() : nullptr;
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // Row 0 is the only header row; other rows, or a document without a repository, have no
  // changeset.
  if (!repository || row != 0) return std::nullopt;
  return Changeset::localCombined(repository);
}

}  // namespace vantry
