/*
 * Assembles a repository window's panes and toolbar and keeps them connected as later parts
 * appear. The panes are built first, because the toolbar's items take the split and the comparison
 * from them; the comparison itself is made on demand and then handed to the items already placed,
 * which m_shownToolbarItems records. Commands and toolbar buttons act on the current split and
 * comparison and do nothing when these are missing. Work that needs the document, such as
 * restoring the toolbar's configuration and connecting the search, waits for a show event that
 * finds one, while the window's frame is read at construction and saved whenever the window hides.
 */
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchProgressIndicator.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSeparatorToolbarItem.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/CommitListTabController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "Keel2Kit/window/NavToolbarItem.h"
#include "Keel2Kit/window/ReferencesToolbarItem.h"
#include "Keel2Kit/window/SearchToolbarItem.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/commands/CommandRouter.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>
#include <QVariant>
#include <QWidgetAction>

namespace vantry {

using platform::ui::L;

namespace {

// What a plain item's button is set up with when the toolbar places it.
const char* const kBorderedProperty = "vantryBordered";
// Both properties travel on the action because its button exists only after buildToolbar has added
// the action to the bar. An item without this one keeps the name Qt gives its button.
const char* const kAccessibleNameProperty = "vantryAccessibleName";

// An item whose view manages itself; the item hides while its view has
// nothing to show.
template <typename View>
QWidgetAction* viewItem(View* view, QObject* parent) {
  auto* item = new QWidgetAction(parent);
  item->setObjectName(view->objectName());
  // The action owns the view from here on and deletes it with itself.
  item->setDefaultWidget(view);
  QObject::connect(view, &View::shownChanged, item, &QAction::setVisible);
  // The signal reports later changes, so the state at this moment has to be read once by hand.
  item->setVisible(view->isShown());
  return item;
}

}  // namespace

Keel2BaseRepoWindowController::Keel2BaseRepoWindowController(QString frameKey,
                                                             std::optional<QString> tabbingIdentifier,
                                                             QObject* parent)
    : RepositoryWindowController(std::make_unique<Keel2BaseRepoWindow>(), parent),
      m_frameKey(std::move(frameKey)) {
  Keel2BaseRepoWindow* own = repositoryWindow();
  own->setTabbingIdentifier(std::move(tabbingIdentifier));
  // The content comes before the toolbar: without a split, toolbarItem() makes no separators and
  // leaves the sidebar button unconnected.
  buildContent();
  own->toolbar()->setDelegate(this);
  buildToolbar();
  // The toolbar's height is added on top so that the panes get the full content size. The hint
  // counts the items, so this has to follow buildToolbar().
  own->resize(kContentSize + QSize(0, own->toolbar()->sizeHint().height()));
  // A saved frame replaces the default size just set, so it is applied after it. Without a saved
  // frame the default stays.
  if (const std::optional<QByteArray> frame = platform::UserDefaults::standard().dataValue(m_frameKey))
    restoreFrame(*own, *frame);
  addCommands();
}

Keel2BaseRepoWindowController::~Keel2BaseRepoWindowController() = default;

// The order of the items is a contract: the sidebar is 0, the tabs are 1 and the info pane is
// last. The sidebar button and the separators use the fixed numbers, the info commands use count()
// - 1, here 3 - 1 = 2. A new pane in between means changing the fixed ones.
void Keel2BaseRepoWindowController::buildContent() {
  auto* split = new MainSplitViewController;
  auto* sidebar = new SidebarSplitViewController;
  sidebar->setMinimumWidth(220);
  split->addItem(sidebar);

  auto* tabs = new MainTabViewController;
  m_container = std::make_shared<DiffTextContainerViewController>();
  tabs->addTab(m_container, m_container->view());
  // Most windows never compare two changesets, and the comparison's views
  // are costly to make with every window.
  tabs->setDiffToolViewControllerMaker([this] { return makeDiffToolViewController(); });
  tabs->viewDidLoad();
  split->addItem(tabs);

  split->addItem(new InfoTabViewController);
  split->viewDidLoad();
  // The info pane waits for the user to ask for it.
  split->setItemCollapsed(split->count() - 1, true);

  // The window owns the split from here on, and the look-ups that start at the window, such as
  // mainTabViewController(), begin to find the panes.
  repositoryWindow()->setMainSplitViewController(split);
  tabs->selectContentTab();
}

// Runs when the tabs first need the comparison. They receive it as the return value, so
// diffToolViewController() cannot find it yet, and the toolbar's views are given the pointer
// directly.
DiffToolViewController* Keel2BaseRepoWindowController::makeDiffToolViewController() {
  auto* made = new DiffToolViewController;
  // The views this controller built answer their look-ups from it.
  made->setWindowController(this);
  // The toolbar's items were made before the comparison.
  for (const auto& [identifier, item] : m_shownToolbarItems) {
    // Plain actions, and items deleted since they were placed, give null here and are passed over.
    const auto* place = qobject_cast<QWidgetAction*>(item.data());
    QWidget* view = place ? place->defaultWidget() : nullptr;
    if (auto* whitespace = qobject_cast<IgnoreWhitespaceToolbarItem*>(view))
      whitespace->setDiffToolViewController(made);
    else if (auto* summary = qobject_cast<ChangeSummaryToolbarItem*>(view))
      summary->setKeel2ViewController(made->keel2ViewController());
  }
  return made;
}

void Keel2BaseRepoWindowController::addCommands() {
  add(kShowInfoCommand, [this](const platform::ui::Command&) { showInfo(); });
  add(kCompare2ChangesetsCommand, [this](const platform::ui::Command&) { compare2Changesets(); });
  add(
      kToggleInfoCommand, [this](const platform::ui::Command&) { toggleInfo(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        // Without an info pane the command keeps the "Show Info" title but is disabled, which
        // matches toggleInfo() doing nothing in that case.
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
    // The type check matters because toInt() turns a missing value into 0, which navUpOrDown()
    // takes as the step to the previous change.
    if (command.value.typeId() == QMetaType::Int) navUpOrDown(command.value.toInt());
  });
  add(
      IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand,
      [this](const platform::ui::Command&) { toggleIgnoreWhitespace(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        // The comparison is looked up at each request, since it may be made after the command was
        // added; until then this passes null.
        IgnoreWhitespaceToolbarItem::commandState(diffToolViewController(), state);
      });
}

Keel2BaseRepoWindow* Keel2BaseRepoWindowController::repositoryWindow() const {
  return qobject_cast<Keel2BaseRepoWindow*>(window());
}

BaseRepoToolbar* Keel2BaseRepoWindowController::toolbar() const {
  const Keel2BaseRepoWindow* own = repositoryWindow();
  return own ? own->toolbar() : nullptr;
}

QStringList Keel2BaseRepoWindowController::toolbarDefaultItemIdentifiers() const {
  return {kSidebarItem, kReferencesItem,    kDividerItem,
          kRepoItem,    kFlexibleSpaceItem, ChangeSummaryToolbarItem::kIdentifier,
          kNavItem,     kInfoDividerItem,   kFlexibleSpaceItem,
          kInfoItem};
}

QStringList Keel2BaseRepoWindowController::toolbarAllowedItemIdentifiers() const {
  return {kSidebarItem,     kDividerItem,       kRepoItem, ChangeSummaryToolbarItem::kIdentifier,
          kInfoDividerItem, kFlexibleSpaceItem, kInfoItem};
}

// Puts the whitespace switch before the change summary and the search before the info divider. The
// full order is sidebar, references, divider, repository, flexible space, whitespace, summary,
// navigation, search, info divider, flexible space, info.
QStringList Keel2BaseRepoWindowController::toolbarItemIdentifiers() const {
  QStringList identifiers = toolbarDefaultItemIdentifiers();
  // Both anchors have to stay in the default list: indexOf() gives -1 for a missing one, which is
  // no valid place to insert at.
  identifiers.insert(identifiers.indexOf(ChangeSummaryToolbarItem::kIdentifier),
                     IgnoreWhitespaceToolbarItem::kIdentifier);
  // The search ends the main section: the info pane is too narrow for it.
  identifiers.insert(identifiers.indexOf(kInfoDividerItem), kSearchItem);
  return identifiers;
}

QAction* Keel2BaseRepoWindowController::makePlainItem(const QString& identifier, const QString& symbol,
                                                      const QString& label, const QString& toolTip,
                                                      bool bordered) {
  // Owned by the toolbar, the item goes away with it; the controller steps in as owner when there
  // is no toolbar.
  QObject* owner = toolbar() ? static_cast<QObject*>(toolbar()) : this;
  auto* item = new QAction(platform::ui::Icons::icon(symbol), label, owner);
  item->setObjectName(identifier);
  item->setToolTip(toolTip);
  item->setProperty(kBorderedProperty, bordered);
  return item;
}

// Makes a new item on each call, except for the navigation item, which is kept and returned again.
// An unknown identifier, or a divider without a split, gives null, and the caller has to skip it.
QAction* Keel2BaseRepoWindowController::toolbarItem(const QString& identifier) {
  QObject* owner = toolbar() ? static_cast<QObject*>(toolbar()) : this;
  MainSplitViewController* split = mainSplitViewController();
  if (identifier == kSidebarItem) {
    const QString commits = L("Show or hide commits", "Show or hide commits");
    QAction* item = makePlainItem(identifier, QStringLiteral("sidebar.leading"), commits, commits, true);
    item->setProperty(kAccessibleNameProperty, commits);
    if (split) {
      // The split is also the connection's context: when it is deleted the connection ends, so the
      // captured pointer is not used afterwards.
      connect(item, &QAction::triggered, split,
              [split] { split->setItemCollapsed(0, !split->isItemCollapsed(0)); });
    }
    return item;
  }
  if (identifier == kReferencesItem) return new ReferencesToolbarItem(identifier, this, owner);
  if ((identifier == kDividerItem || identifier == kInfoDividerItem) && split) {
    auto* item = new QWidgetAction(owner);
    item->setObjectName(identifier);
    // Separator 0 follows the edge between sidebar and tabs, separator 1 the edge between tabs and
    // info pane.
    auto* separator = new TrackingSeparatorToolbarItem(split, identifier == kDividerItem ? 0 : 1);
    separator->setObjectName(identifier);
    item->setDefaultWidget(separator);
    return item;
  }
  if (identifier == kRepoItem) {
    // No target: the command goes along the chain to whoever opens the
    // repository's own window.
    QAction* item = platform::ui::CommandRouter::shared().makeAction(kOpenRepositoryDocumentCommand,
                                                                     L("Repository", "Repository"), owner);
    item->setObjectName(identifier);
    item->setIcon(platform::ui::Icons::icon(QStringLiteral("rectangle.stack.fill")));
    item->setToolTip(L("Show repository", "Show repository"));
    item->setProperty(kBorderedProperty, false);
    return item;
  }
  if (identifier == kSearchItem) return new SearchToolbarItem(identifier, owner);
  if (identifier == IgnoreWhitespaceToolbarItem::kIdentifier) {
    auto* view = new IgnoreWhitespaceToolbarItem;
    // This is usually null while the toolbar is being built; makeDiffToolViewController() fills it
    // in once the comparison exists. The change summary below is served the same way.
    view->setDiffToolViewController(diffToolViewController());
    linkWindowController(view, this);
    return viewItem(view, owner);
  }
  if (identifier == ChangeSummaryToolbarItem::kIdentifier) {
    auto* view = new ChangeSummaryToolbarItem;
    view->setKeel2ViewController(keel2ViewController());
    return viewItem(view, owner);
  }
  if (identifier == kNavItem) {
    if (!m_navToolbarItem) m_navToolbarItem = new NavToolbarItem(kNavItem, this, owner);
    return m_navToolbarItem;
  }
  if (identifier == kInfoItem) {
    const QString info = L("Show or hide info", "Show or hide info");
    // The label is empty, so the accessible name set next is what gives the button a name.
    QAction* item = makePlainItem(identifier, QStringLiteral("sidebar.right"), QString(), info, true);
    item->setProperty(kAccessibleNameProperty, info);
    connect(item, &QAction::triggered, this, &Keel2BaseRepoWindowController::toggleInfo);
    return item;
  }
  return nullptr;
}

void Keel2BaseRepoWindowController::buildToolbar() {
  BaseRepoToolbar* bar = toolbar();
  if (!bar) return;
  // True while the item just handled was a separator. In the present order the space after the
  // repository item is added, since that item cleared the flag, and the one right after the info
  // divider is dropped.
  bool afterSeparator = false;
  for (const QString& identifier : toolbarItemIdentifiers()) {
    if (identifier == kFlexibleSpaceItem) {
      // The room right after a separator is the separator's own: one that
      // follows a flexible space widens over it, and a second flexible
      // space there would take half of it.
      if (!afterSeparator) kitToolbar::addFlexibleSpace(*bar);
      continue;
    }
    QAction* item = toolbarItem(identifier);
    // A separator that could not be made counts as absent, so a flexible space following it is
    // added after all.
    afterSeparator = item && (identifier == kDividerItem || identifier == kInfoDividerItem);
    if (!item) continue;
    bar->addAction(item);
    // Records what was really placed, in toolbar order. Validation, the search connection and the
    // late link to the comparison all walk this list, so an item added to the bar without an entry
    // here would miss them.
    m_shownToolbarItems.emplace_back(identifier, item);
    // Items that bring their own widget usually have no tool button here and keep the look and
    // name of that widget.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item))) {
      button->setObjectName(identifier);
      // Auto-raise draws the frame only under the pointer, so it is the opposite of bordered. An
      // action without the property reads as false and gets the flat look.
      button->setAutoRaise(!item->property(kBorderedProperty).toBool());
      const QString name = item->property(kAccessibleNameProperty).toString();
      if (!name.isEmpty()) button->setAccessibleName(name);
    }
  }
  // The repository item is enabled exactly while a link of the chain
  // opens the repository.
  platform::ui::CommandRouter::shared().watch(bar);
}

NavToolbarItem* Keel2BaseRepoWindowController::navToolbarItem() const { return m_navToolbarItem; }

// Finds items that buildToolbar() placed; null for an identifier that was skipped or whose item
// has since been deleted.
QAction* Keel2BaseRepoWindowController::shownToolbarItem(const QString& identifier) const {
  for (const auto& [shown, item] : m_shownToolbarItems)
    if (shown == identifier) return item;
  return nullptr;
}

// Brings each item up to date in the way its type needs. Widget items other than the whitespace
// switch and the change summary, such as the separators, have no state to refresh and are left
// alone.
void Keel2BaseRepoWindowController::validateToolbarItems() {
  for (const auto& [identifier, item] : m_shownToolbarItems) {
    if (auto* nav = qobject_cast<NavToolbarItem*>(item.data())) {
      nav->validate();
    } else if (auto* references = qobject_cast<ReferencesToolbarItem*>(item.data())) {
      references->validate();
    } else if (auto* view = qobject_cast<QWidgetAction*>(item.data())) {
      if (auto* whitespace = qobject_cast<IgnoreWhitespaceToolbarItem*>(view->defaultWidget()))
        whitespace->validate();
      else if (auto* summary = qobject_cast<ChangeSummaryToolbarItem*>(view->defaultWidget()))
        summary->refresh();
    } else if (item) {
      // Plain actions have their state worked out by the command router. The null check above
      // skips items deleted since they were placed.
      platform::ui::CommandRouter::shared().validateAction(item, toolbar());
    }
  }
}

// Connects the toolbar's search field to the repository's document, which is reached as the
// repository controller's delegate. It needs both the placed items and the window's repository
// controller, so the constructor does not call it.
void Keel2BaseRepoWindowController::updateSearchClient() {
  Keel2BaseRepoWindow* own = repositoryWindow();
  SearchField* field = own ? own->searchField() : nullptr;
  if (!field) return;
  const std::shared_ptr<RepositoryController> controller = own->repositoryController();
  const std::shared_ptr<SearchClient> client =
      controller ? std::dynamic_pointer_cast<SearchClient>(controller->delegate()) : nullptr;
  // With no repository controller, or a delegate that offers no search, the field is detached from
  // whatever client it had.
  if (!client) {
    field->setSearchClient(nullptr);
    return;
  }
  field->attach(client, own);
  // The progress indicator belongs to the toolbar item, not to the field, so the item holding this
  // very field has to be found first.
  for (const auto& [identifier, item] : m_shownToolbarItems) {
    if (auto* search = qobject_cast<SearchToolbarItem*>(item.data());
        search && search->searchField() == field)
      search->progressIndicator()->attach(client);
  }
}

MainSplitViewController* Keel2BaseRepoWindowController::mainSplitViewController() const {
  const Keel2BaseRepoWindow* own = repositoryWindow();
  return own ? own->mainSplitViewController() : nullptr;
}

MainTabViewController* Keel2BaseRepoWindowController::mainTabViewController() const {
  const MainSplitViewController* split = mainSplitViewController();
  return split ? split->item<MainTabViewController>() : nullptr;
}

// Only looks: null until the comparison has been made. toggleIgnoreWhitespace() asks the tabs to
// make it instead.
DiffToolViewController* Keel2BaseRepoWindowController::diffToolViewController() const {
  const MainTabViewController* tabs = mainTabViewController();
  return tabs ? tabs->diffToolViewController() : nullptr;
}

Keel2ViewController* Keel2BaseRepoWindowController::keel2ViewController() const {
  const DiffToolViewController* controller = diffToolViewController();
  return controller ? controller->keel2ViewController() : nullptr;
}

// A missing split counts as collapsed, so callers read the pane as not shown.
bool Keel2BaseRepoWindowController::isInfoCollapsed() const {
  const MainSplitViewController* split = mainSplitViewController();
  return !split || split->count() == 0 || split->isItemCollapsed(split->count() - 1);
}

void Keel2BaseRepoWindowController::showInfo() {
  MainSplitViewController* split = mainSplitViewController();
  if (!split || split->count() == 0) return;
  // Sets the state instead of flipping it, so asking for the info pane twice leaves it open.
  split->setItemCollapsed(split->count() - 1, false);
}

void Keel2BaseRepoWindowController::toggleInfo() {
  MainSplitViewController* split = mainSplitViewController();
  if (!split || split->count() == 0) return;
  split->setItemCollapsed(split->count() - 1, !isInfoCollapsed());
}

// Segment 0 goes to the previous change and 1 to the next; another number does nothing, as does a
// window whose comparison has not been made.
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
  // The switch shows with the selection, and the file history picks its
  // tab a moment later: a click in between is kept for the comparison.
  MainTabViewController* tabs = mainTabViewController();
  // Makes the comparison if there is none yet. That also links the toolbar's switch to it, through
  // makeDiffToolViewController().
  DiffToolViewController* controller = tabs ? tabs->ensureDiffToolViewController() : nullptr;
  if (!controller) return;
  // The option is flipped before the reload, so that the reload compares with the new setting.
  controller->setIgnoreWhitespace(!controller->ignoreWhitespace());
  controller->reload();
}

void Keel2BaseRepoWindowController::compare2Changesets() {
  const MainSplitViewController* split = mainSplitViewController();
  const SidebarSplitViewController* sidebar = split ? split->item<SidebarSplitViewController>() : nullptr;
  if (CommitListTabController* tab = sidebar ? sidebar->commitListTabController() : nullptr)
    tab->compareTwoChangesets();
}

// Follows the window's own show and hide and passes every event on to the base class, consuming
// none itself.
bool Keel2BaseRepoWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::Show) {
    // The configuration is the document's kind's: known once the window
    // has its document.
    if (BaseRepoToolbar* bar = toolbar();
        bar && document() && !std::exchange(m_toolbarConfigurationRestored, true))
      bar->restoreConfiguration();
    // The exchange stands last in the condition, so the flag is set only when a document is there.
    // A show without a document leaves the step for a later show, and after it has run once it is
    // not repeated. The configuration above works the same way.
    if (document() && !std::exchange(m_searchClientConnected, true)) updateSearchClient();
    // Runs on each show, after the one-time steps, so the items reflect the restored toolbar and
    // the connected search.
    validateToolbarItems();
  }
  // Saved under the key the constructor reads, so the next window made with the same key opens
  // with this frame.
  if (watched == window() && event->type() == QEvent::Hide)
    platform::UserDefaults::standard().setValue(m_frameKey, window()->saveGeometry());
  return RepositoryWindowController::eventFilter(watched, event);
}

}  // namespace vantry
