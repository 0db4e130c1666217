#include "Keel2Kit/window/SidebarSplitViewController.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/CommitListTableView.h"
#include "GitKit/historyview/CommitListViewController.h"
#include "Keel2Kit/window/CommitListTabController.h"
#include "platform/ui/Localized.h"

#include <QShowEvent>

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

std::optional<QString> SidebarSplitViewController::emptyMessage() const {
  return platform::ui::L("No Commits", "No Commits");
}

}  // namespace vantry
