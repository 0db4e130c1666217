#include "Keel2Kit/window/Keel2BaseRepoWindow.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/CommitListViewController.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/WindowController.h"

#include <QApplication>
#include <QVBoxLayout>

namespace vantry {

Keel2BaseRepoWindow::Keel2BaseRepoWindow(QWidget* parent)
    : RepositoryWindow(parent), m_toolbar(new BaseRepoToolbar(this)) {
  setObjectName(QStringLiteral("RepositoryWindow"));
  setWindowFlag(Qt::Window);
  kitToolbar::installAtTop(*this, *m_toolbar);
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
}

Keel2BaseRepoWindow::~Keel2BaseRepoWindow() { qApp->removeEventFilter(this); }

void Keel2BaseRepoWindow::setMainSplitViewController(MainSplitViewController* split) {
  delete m_split.data();
  m_split = split;
  if (split) static_cast<QVBoxLayout*>(layout())->addWidget(split, 1);
}

MainTabViewController* Keel2BaseRepoWindow::mainTabViewController() const {
  return mainSplitChild<MainTabViewController>();
}

InfoTabViewController* Keel2BaseRepoWindow::infoTabViewController() const {
  return mainSplitChild<InfoTabViewController>();
}

SidebarSplitViewController* Keel2BaseRepoWindow::sidebarSplitViewController() const {
  return mainSplitChild<SidebarSplitViewController>();
}

CommitListViewController* Keel2BaseRepoWindow::commitListViewController() const {
  const SidebarSplitViewController* sidebar = sidebarSplitViewController();
  return sidebar ? sidebar->commitListViewController() : nullptr;
}

CommitListTableView* Keel2BaseRepoWindow::commitListTableView() const {
  const CommitListViewController* list = commitListViewController();
  return list ? list->tableView() : nullptr;
}

Keel2ViewController* Keel2BaseRepoWindow::keel2ViewController() const {
  const auto* owner =
      dynamic_cast<const HasKeel2ViewController*>(platform::ui::WindowController::of(window()));
  return owner ? owner->keel2ViewController() : nullptr;
}

void Keel2BaseRepoWindow::toggleToolbarShown() {
  m_toolbar->setVisible(m_toolbar->isHidden());
  m_toolbar->saveConfiguration();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  if (auto* document = dynamic_cast<Keel2BaseRepoDocument*>(delegate.get()))
    document->toolbarDidToggleVisibility();
}

bool Keel2BaseRepoWindow::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> held = platform::ui::optionKeyAfter(watched, event, this))
    m_isOptionKeyPressed.send(*held);
  return RepositoryWindow::eventFilter(watched, event);
}

}  // namespace vantry
