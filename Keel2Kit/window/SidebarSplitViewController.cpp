/*
 * Builds the sidebar around a commit list and opens the commit chooser from it. The constructor
 * adds the tab controller and then runs viewDidLoad(), which finds the list through that tab and
 * makes the sidebar its delegate, so the order of the two matters. As delegate the sidebar answers
 * for the empty state and takes right clicks; a right click leads through showCompareMenu() to a
 * one-entry menu, and that entry calls compare(), which puts the chooser over the sidebar's window
 * as a sheet.
 */
#include "Keel2Kit/window/SidebarSplitViewController.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/window/CommitListTabController.h"
#include "Keel2Kit/window/SelectCommitViewController.h"
#include "Keel2Kit/window/SelectCommitWindow.h"
#include "platform/ui/Localized.h"

#include <QMenu>
#include <QShowEvent>

#include <algorithm>

namespace vantry {

SidebarSplitViewController::SidebarSplitViewController(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("SidebarSplitView"));
  setHandleWidth(0);
  setChildrenCollapsible(false);
  addWidget(new CommitListTabController);
  viewDidLoad();
}

CommitListTabController* SidebarSplitViewController::commitListTabController() const {
  for (int i = 0; i < count(); ++i)
    if (auto* found = qobject_cast<CommitListTabController*>(widget(i))) return found;
  return nullptr;
}

CommitListViewController* SidebarSplitViewController::commitListViewController() const {
  const CommitListTabController* tab = commitListTabController();
  return tab ? tab->commitListViewController() : nullptr;
}

void SidebarSplitViewController::viewDidLoad() {
  CommitListViewController* list = commitListViewController();
  if (!list) return;
  list->setLimitsToTwoSelections(true);
  list->setDelegate(this);
  if (CommitListTableView* table = list->tableView())
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void SidebarSplitViewController::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored, and need no new set-up.
  if (!event->spontaneous()) viewWillAppear();
}

void SidebarSplitViewController::viewWillAppear() {
  const CommitListViewController* list = commitListViewController();
  if (CommitListTableView* table = list ? list->tableView() : nullptr) table->setOverscrollEnabled(false);
}

bool SidebarSplitViewController::isEmpty() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  if (!controller || !controller->status()) return true;
  if (!controller->status()->state().headReference) return true;
  const CommitListViewController* list = commitListViewController();
  ChangesetContext* context = list ? list->changesetContext() : nullptr;
  const std::shared_ptr<CommitListFacade> commits = context ? context->commitList() : nullptr;
  return !commits || commits->isEmpty();
}

QMenu* SidebarSplitViewController::showCompareMenu(const QPoint& globalPosition) {
  CommitListViewController* list = commitListViewController();
  CommitListTableView* table = list ? list->tableView() : nullptr;
  if (!table) return nullptr;
  // indexAt() expects viewport coordinates and gives an invalid index, whose row is -1, where
  // there is no row.
  const int row = table->indexAt(table->viewport()->mapFromGlobal(globalPosition)).row();
  if (row < 0) return nullptr;
  list->selectRows({row});

  const QList<int> selected = table->selectedRows();
  // The title depends on the topmost selected row: row 0 gives "Compare with a commit…", while row
  // 3 or an empty selection (-1) gives the other one.
  const int selectedRow = selected.isEmpty() ? -1 : *std::min_element(selected.begin(), selected.end());
  const QString title = selectedRow == 0
                            ? platform::ui::L("Compare with a commit…", "Compare with a commit…")
                            : platform::ui::L("Compare with another commit…", "Compare with another commit…");
  auto* menu = new QMenu(table);
  menu->setObjectName(QStringLiteral("CompareMenu"));
  // popup() returns at once, so the menu cannot live on the stack; it deletes itself on closing,
  // and the returned pointer must not be used after that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(title, this, [this] { compare(); });
  menu->popup(globalPosition, menu->actions().front());
  return menu;
}

SelectCommitWindow* SidebarSplitViewController::compare() {
  // Nothing else is handed over: the sheet finds the repository and the
  // document's selection through the window it is a sheet of.
  QWidget* own = window();
  // window() returns the widget itself when it has no window around it, so there is nothing to put
  // a sheet on.
  if (own == this) return nullptr;
  auto* sheet = new SelectCommitWindow(own);
  sheet->setContentView(new SelectCommitViewController);
  // A window of 1200 by 800 gives a chooser of 1160 by 725.
  sheet->resize(chooserContentSize(own->size()));
  sheet->beginSheet();
  return sheet;
}

std::optional<QString> SidebarSplitViewController::emptyMessage() const {
  return platform::ui::L("No Commits", "No Commits");
}

}  // namespace vantry
