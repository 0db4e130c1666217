/*
 * Keeps the window's main tabs in m_items, in step with the pages of the stacked widget: entry i
 * describes page i, so an index found in one is used on the other. viewDidLoad() needs the
 * container tab to be in; selectContentTab() then picks a tab by the number of selected changesets
 * and has the comparison made when it is first needed. The shown tab learns of its appearance from
 * the show event or from a page change while visible. The button starts hidden here and moves to
 * the comparison's header as soon as one is found.
 */
#include "Keel2Kit/window/MainTabViewController.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/DiffTextContainerLink.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/HasKeel2ViewController.h"
#include "Keel2Kit/window/MainTabViewControllerDelegate.h"
#include "platform/ui/Localized.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/WindowController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>

namespace vantry {

MainTabViewController::MainTabViewController(QWidget* parent) : MainTabView(parent) {
  setObjectName(QStringLiteral("MainTabView"));
  setMinimumWidth(kMinimumWidth);
  // A page changed while the tabs are hidden is not reported here; showEvent() reports the page
  // that is current once they show.
  connect(this, &QStackedWidget::currentChanged, this, [this] {
    if (isVisible()) selectedTabDidAppear();
  });
}

MainTabViewController::~MainTabViewController() {
  // The controllers go before their views, which are this widget's
  // children: a container hands its content's view back on the way out.
  m_items.clear();
  m_commitDiffTextViewController.reset();
}

void MainTabViewController::addTab(QWidget* viewController) {
  // The entry goes in before the page: adding the first page makes it current and emits
  // currentChanged at once, and the handler looks that page up in m_items.
  m_items.push_back({nullptr, viewController, viewController});
  addWidget(viewController);
}

void MainTabViewController::addTab(std::shared_ptr<QObject> controller, QWidget* view) {
  // Taken before the move below, which leaves `controller` empty.
  QObject* raw = controller.get();
  m_items.push_back({std::move(controller), raw, view});
  addWidget(view);
}

QObject* MainTabViewController::tabViewController(int index) const {
  // Covers the -1 that currentIndex() gives while there are no pages. A controller already
  // destroyed also comes out as null, through its QPointer.
  if (index < 0 || index >= tabCount()) return nullptr;
  return m_items[std::size_t(index)].controller.data();
}

int MainTabViewController::indexOfTab(const QObject* controller) const {
  // Without this check null would match an entry whose controller has been destroyed, since its
  // QPointer then equals null.
  if (!controller) return -1;
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].controller == controller) return int(i);
  return -1;
}

DiffTextContainerViewController* MainTabViewController::diffTextContainerViewController() const {
  return tabViewController<DiffTextContainerViewController>();
}

DiffTextViewController* MainTabViewController::diffTextViewController() const {
  DiffTextContainerViewController* container = diffTextContainerViewController();
  return container ? container->contentViewController().get() : nullptr;
}

DiffToolViewController* MainTabViewController::diffToolViewController() const {
  return tabViewController<DiffToolViewController>();
}

DiffToolViewController* MainTabViewController::ensureDiffToolViewController() {
  if (DiffToolViewController* existing = diffToolViewController()) return existing;
  // A null from the maker is not remembered, so the next call tries again; a controller once made
  // is found by the line above from then on.
  DiffToolViewController* made = m_diffToolViewControllerMaker ? m_diffToolViewControllerMaker() : nullptr;
  if (!made) return nullptr;
  addTab(made);
  return made;
}

void MainTabViewController::viewDidLoad() {
  m_commitDiffTextViewController = std::make_shared<CommitDiffTextViewController>();
  if (DiffTextContainerViewController* container = diffTextContainerViewController()) {
    container->setContentViewController(m_commitDiffTextViewController);
    DiffTextContainerLink::attach(*container);
  }
  // A second call replaces the button, even one that has moved to a header by then.
  delete m_newTabButton.data();
  auto* button = new QPushButton(platform::ui::L("main-tab.open-in-tab", "Open in Tab"), this);
  button->setObjectName(QStringLiteral("OpenInTabButton"));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setFlat(false);
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::NoFocus);
  QFont small = button->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  button->setFont(small);
  // Without the explicit hide it would show together with this widget, on top of the tabs, before
  // a header takes it.
  button->hide();
  // No target: the command goes along the chain to the window's document.
  connect(button, &QPushButton::clicked, button, [button] {
    platform::ui::CommandRouter::shared().send(
        {Keel2BaseRepoDocument::kOpenDiffToolInNewTabCommand, {}, platform::ui::currentModifiers()}, button);
  });
  m_newTabButton = button;
}

void MainTabViewController::showEvent(QShowEvent* event) {
  QStackedWidget::showEvent(event);
  // A window shown again after being minimised is no new appearance.
  if (event->spontaneous()) return;
  viewWillAppear();
  selectedTabDidAppear();
}

void MainTabViewController::selectedTabDidAppear() {
  // The container's banner follows its context only from its appearance
  // on; widget tabs see their own show events.
  if (auto* container = qobject_cast<DiffTextContainerViewController*>(selectedTabViewController()))
    container->viewDidAppear();
}

void MainTabViewController::viewWillAppear() {
  if (const std::shared_ptr<MainTabViewControllerDelegate> own = delegate())
    own->mainTabViewControllerWillAppear(*this);
  if (const std::shared_ptr<RepositoryController> controller = repositoryController(this))
    // Before its first state the status is still building the one it
    // began with the repository's opening.
    if (const std::shared_ptr<RepositoryController::Status>& status = controller->status();
        status && status->hasBuiltState())
      status->scheduleUpdate();
  installNewTabButton();
}

void MainTabViewController::installNewTabButton() {
  // A parent other than this widget means that a header already has the button, so repeated calls
  // change nothing. They are repeated because the header may not exist yet at the earlier ones.
  if (!m_newTabButton || m_newTabButton->parentWidget() != this) return;
  const auto* owner =
      dynamic_cast<const HasKeel2ViewController*>(platform::ui::WindowController::of(window()));
  Keel2ViewController* keel2 = owner ? owner->keel2ViewController() : nullptr;
  Keel2HeaderViewController* header = keel2 ? keel2->headerViewController() : nullptr;
  if (!header) return;
  // The trailing end of the right heading.
  header->heading(Side::right)->addWidget(m_newTabButton);
  m_newTabButton->show();
}

void MainTabViewController::selectContentTab() {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  QObject* proposal = nullptr;
  // One or three selected changesets, or no document, give the diff text.
  if (document && document->selectedChangesets().size() == 2) {
    proposal = ensureDiffToolViewController();
  } else {
    proposal = diffTextContainerViewController();
  }
  if (const std::shared_ptr<MainTabViewControllerDelegate> own = delegate())
    if (QObject* chosen = own->viewControllerToSelect(*this, proposal)) proposal = chosen;
  // Without a maker the proposal can be null; unless the delegate chose a tab, the index is then
  // -1 and the current tab stays.
  const int index = indexOfTab(proposal);
  if (index < 0) return;
  setCurrentIndex(index);
  if (QWidget* shown = m_items[std::size_t(index)].view) shown->updateGeometry();
  // The comparison may have been made just above, and its header with it.
  installNewTabButton();
}

}  // namespace vantry
