/*
 * Holds the commit list and a placeholder as two tabs, and can widen a selection of one commit or
 * none into a pair to compare. Each appearance connects the list to its window and to the
 * notification that updates the selected tab. The pair is the selected row and its parent's row
 * where parentRow() finds one, else a neighbouring row.
 */
#include "Keel2Kit/window/CommitListTabController.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/PlaceholderViewController.h"
#include "GitKit/historyview/list/CommitListDragSessionTracker.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace vantry {

CommitListTabController::CommitListTabController(QWidget* parent)
    : TabViewController(parent), m_commitList(new CommitListViewController(this)) {
  setObjectName(QStringLiteral("CommitListTab"));
  addTabViewItem(m_commitList->view(), m_commitList);
  addTabViewItem(new PlaceholderViewController);
}

CommitListTabController::~CommitListTabController() = default;

void CommitListTabController::viewWillAppear() {
  TabViewController::viewWillAppear();
  m_commitList->setDragSessionDelegate(dynamic_cast<CommitListDragSessionTracker*>(window()));
  ChangesetContext* context = m_commitList->changesetContext();
  const std::shared_ptr<void> sender = context ? context->notificationObject() : nullptr;
  // Made anew at each appearance, so that it listens to the notification object the context has by
  // then.
  m_uiUpdater = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kCommitListDidChange, sender.get(),
      [self = QPointer(this)](const platform::Notification&) {
        // The guarded pointer turns a notification that arrives after the controller is gone into
        // a no-op.
        if (self) self->updateSelectedTab();
      });
}

void CommitListTabController::compareTwoChangesets() {
  CommitListTableView* table = m_commitList->tableView();
  if (!table) return;
  const int rows = m_commitList->model()->rowCount();
  if (rows < 2) return;
  QList<int> selected = table->selectedRows();
  if (selected.size() > 1) return;
  const ChangesetContext* context = m_commitList->changesetContext();
  // More than one changeset in either the table or the context is already a comparison and stays
  // as it is.
  if (context && context->selectedChangesets().size() > 1) return;
  if (selected.isEmpty()) {
    m_commitList->selectRows({0, 1});
    return;
  }
  const int row = *std::min_element(selected.begin(), selected.end());
  // The row below, or the one above for the last row: of 10 rows, row 4 pairs with 5 and row 9
  // with 8. At least two rows exist here, so the result is never negative.
  int partner = row + 1 < rows ? row + 1 : row - 1;
  if (const std::optional<int> parent = parentRow()) {
    // A parent beyond the table's rows cannot be shown beside it.
    if (*parent >= rows) return;
    partner = *parent;
  }
  m_commitList->selectRows({row, partner});
}

// None at any step means no parent could be placed in the list, and the caller keeps the
// neighbouring row.
std::optional<int> CommitListTabController::parentRow() const {
  ChangesetContext* context = m_commitList->changesetContext();
  if (!context) return std::nullopt;
  const std::optional<Changeset> first = context->firstChangeset();
  const std::shared_ptr<CommitListFacade> list = context->commitList();
  if (!first || !first->isCommitOrStash() || !list) return std::nullopt;
  const std::optional<Commit> commit = first->commit();
  if (!commit) return std::nullopt;
  const QString sha = commit->oid().rawValue();
  const std::shared_ptr<CommitRowItem> item =
      list->first([&](const CommitRowItem& each) { return each.sha() == sha; });
  if (!item || (item->childTracks().isEmpty() && item->parentTracks().isEmpty())) return std::nullopt;
  // A failed lookup counts as having no parents, so nothing matches below.
  const QList<Commit> parents = tryLibGit([&] { return commit->parents(); }).value_or(QList<Commit>());
  // Searches in list order, so a merge gets whichever of its parents is listed first.
  const std::optional<int> index =
      list->firstIndex([&](const Commit& each) { return parents.contains(each); });
  if (!index) return std::nullopt;
  const CommitListHeaderDelegate* header = m_commitList->headerDelegate();
  // List indexes leave out the table's header rows: index 3 under one header row is table row 4.
  return *index + (header ? header->numberOfHeaderRows() : 0);
}

}  // namespace vantry
