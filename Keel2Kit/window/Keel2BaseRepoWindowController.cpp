#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"

#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/window/CommitListTabController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "UtilityKit/controls/Toolbar.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QEvent>
#include <QVariant>

namespace vantry {

using platform::ui::L;

Keel2BaseRepoWindowController::Keel2BaseRepoWindowController(QString frameKey,
                                                             std::optional<QString> tabbingIdentifier,
                                                             QObject* parent)
    : RepositoryWindowController(std::make_unique<Keel2BaseRepoWindow>(), parent),
      m_frameKey(std::move(frameKey)) {
  Keel2BaseRepoWindow* own = repositoryWindow();
  own->setTabbingIdentifier(std::move(tabbingIdentifier));
  buildContent();
  own->resize(kContentSize + QSize(0, own->toolbar()->sizeHint().height()));
  if (const std::optional<QByteArray> frame = platform::UserDefaults::standard().dataValue(m_frameKey))
    restoreFrame(*own, *frame);
  addCommands();
}

Keel2BaseRepoWindowController::~Keel2BaseRepoWindowController() = default;

void Keel2BaseRepoWindowController::buildContent() {
  auto* split = new MainSplitViewController;
  auto* sidebar = new SidebarSplitViewController;
  sidebar->setMinimumWidth(220);
  split->addItem(sidebar);

  auto* tabs = new MainTabViewController;
  m_container = std::make_shared<DiffTextContainerViewController>();
  tabs->addTab(m_container, m_container->view());
  auto* diffTool = new DiffToolViewController;
  // The views this controller built answer their look-ups from it.
  diffTool->setWindowController(this);
  tabs->addTab(diffTool);
  tabs->viewDidLoad();
  split->addItem(tabs);

  split->addItem(new InfoTabViewController);
  split->setSizes({kSidebarWidth, kContentSize.width() - kSidebarWidth, 0});
  split->viewDidLoad();
  // The info pane waits for the user to ask for it.
  split->setItemCollapsed(split->count() - 1, true);

  repositoryWindow()->setMainSplitViewController(split);
  tabs->selectContentTab();
}

void Keel2BaseRepoWindowController::addCommands() {
  add(kShowInfoCommand, [this](const platform::ui::Command&) { showInfo(); });
  add(kCompare2ChangesetsCommand, [this](const platform::ui::Command&) { compare2Changesets(); });
  add(
      kToggleInfoCommand, [this](const platform::ui::Command&) { toggleInfo(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        const MainSplitViewController* split = mainSplitViewController();
        if (!split || split->count() == 0) {
          state.title = L("Show Info", "Show Info");
          state.enabled = false;
          return;
        }
        state.title = isInfoCollapsed() ? L("Show Info", "Show Info") : L("Hide Info", "Hide Info");
      });
  // Only the comparison's segmented control names a segment.
  add(kNavUpOrDownCommand, [this](const platform::ui::Command& command) {
    if (command.value.typeId() == QMetaType::Int) navUpOrDown(command.value.toInt());
  });
  add(
      IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand,
      [this](const platform::ui::Command&) { toggleIgnoreWhitespace(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        const DiffToolViewController* controller = diffToolViewController();
        state.checkState = controller && controller->ignoreWhitespace() ? Qt::Checked : Qt::Unchecked;
        state.enabled = controller && controller->isVisible();
      });
}

Keel2BaseRepoWindow* Keel2BaseRepoWindowController::repositoryWindow() const {
  return qobject_cast<Keel2BaseRepoWindow*>(window());
}

MainSplitViewController* Keel2BaseRepoWindowController::mainSplitViewController() const {
  const Keel2BaseRepoWindow* own = repositoryWindow();
  return own ? own->mainSplitViewController() : nullptr;
}

MainTabViewController* Keel2BaseRepoWindowController::mainTabViewController() const {
  const MainSplitViewController* split = mainSplitViewController();
  return split ? split->item<MainTabViewController>() : nullptr;
}

DiffToolViewController* Keel2BaseRepoWindowController::diffToolViewController() const {
  const MainTabViewController* tabs = mainTabViewController();
  return tabs ? tabs->diffToolViewController() : nullptr;
}

Keel2ViewController* Keel2BaseRepoWindowController::keel2ViewController() const {
  const DiffToolViewController* controller = diffToolViewController();
  return controller ? controller->keel2ViewController() : nullptr;
}

bool Keel2BaseRepoWindowController::isInfoCollapsed() const {
  const MainSplitViewController* split = mainSplitViewController();
  return !split || split->count() == 0 || split->isItemCollapsed(split->count() - 1);
}

void Keel2BaseRepoWindowController::showInfo() {
  MainSplitViewController* split = mainSplitViewController();
  if (!split || split->count() == 0) return;
  split->setItemCollapsed(split->count() - 1, false);
}

void Keel2BaseRepoWindowController::toggleInfo() {
  MainSplitViewController* split = mainSplitViewController();
  if (!split || split->count() == 0) return;
  split->setItemCollapsed(split->count() - 1, !isInfoCollapsed());
}

void Keel2BaseRepoWindowController::navUpOrDown(int segment) {
  Keel2ViewController* keel2 = keel2ViewController();
  if (!keel2) return;
  if (segment == 0) {
    keel2->previousChange();
  } else if (segment == 1) {
    keel2->nextChange();
  }
}

void Keel2BaseRepoWindowController::toggleIgnoreWhitespace() {
  DiffToolViewController* controller = diffToolViewController();
  if (!controller) return;
  controller->setIgnoreWhitespace(!controller->ignoreWhitespace());
  controller->reload();
}

void Keel2BaseRepoWindowController::compare2Changesets() {
  const MainSplitViewController* split = mainSplitViewController();
  const SidebarSplitViewController* sidebar = split ? split->item<SidebarSplitViewController>() : nullptr;
  if (CommitListTabController* tab = sidebar ? sidebar->commitListTabController() : nullptr)
    tab->compareTwoChangesets();
}

bool Keel2BaseRepoWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::Hide)
    platform::UserDefaults::standard().setValue(m_frameKey, window()->saveGeometry());
  return RepositoryWindowController::eventFilter(watched, event);
}

}  // namespace vantry
