/*
 * Ties a repository window to its conflict list, selection and state. setUp() makes the conflict
 * model, writes a first state and then subscribes the state rules to the publishers;
 * makeWindowControllers() adds the subscriptions and delegates that need a window. Changes flow
 * from a publisher through a weakly held host into RepositoryStateRules, which acts back on the
 * document through the host interface. State writes pass through setState(), which also keeps the
 * diff context in step. The subscriptions are members of the document, so their callbacks must not
 * own it.
 */
#include "app/repository/VantryRepoDocument.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/documents/RepoSchemeURL.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "UtilityKit/controls/Toolbar.h"
#include "app/analytics/ActionAnalytics.h"
#include "app/repository/ConflictListModel.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/document/WindowController.h"

#include <QAction>
#include <QToolBar>

namespace vantry {

namespace {

constexpr RefreshTrigger kLegacyRefreshTriggers{RefreshTrigger::manual, RefreshTrigger::programmatic,
                                                RefreshTrigger::fileStatusChange, RefreshTrigger::headChange,
                                                RefreshTrigger::dotGitChange};

// Finds the key by comparing raw names one by one. A key missing from this list gives no value,
// and sendUsageSignal() then leaves that property out, so a new property has to be added here
// before it is sent.
std::optional<app::ActionAnalytics::PropertyKey> propertyKey(const QString& name) {
  using Key = app::ActionAnalytics::PropertyKey;
  for (const Key key :
       {Key::fileExtension, Key::numberOfConflictedFiles, Key::stringLength, Key::numberOfFilesInGitDiff,
        Key::numberOfChangesInDiff, Key::numberOfConflictsInDiff, Key::numberOfShelfEntries}) {
    if (app::ActionAnalytics::rawValue(key) == name) return key;
  }
  return std::nullopt;
}

// The toolbar item's identifier: the action's name, else its widget's.
QString toolbarItemIdentifier(const QToolBar& toolbar, const QAction& action) {
  if (!action.objectName().isEmpty()) return action.objectName();
  const QWidget* widget = toolbar.widgetForAction(const_cast<QAction*>(&action));
  return widget ? widget->objectName() : QString();
}

}  // namespace

VantryRepoDocument::VantryRepoDocument() { addCommands(); }

// The history list may outlive the document and points at m_commitListHeader, a member that is
// destroyed with it, so the list must let go of it first.
VantryRepoDocument::~VantryRepoDocument() { releaseCommitListHeader(); }

std::shared_ptr<ConflictListModelProtocol> VantryRepoDocument::resolvableConflictList() const {
  return m_conflictListModel;
}

void VantryRepoDocument::releaseCommitListHeader() {
  // Another delegate may have been set on the list since, and that one is left alone. Both the
  // closed signal and the destructor come here; the second call finds m_headerList null and does
  // nothing.
  if (m_headerList && m_headerList->headerDelegate() == &m_commitListHeader)
    m_headerList->setHeaderDelegate(nullptr);
  m_headerList = nullptr;
}

// The result shares ownership with the document's own shared pointer but points at its host base,
// so weak pointers made from it expire with the document. shared_from_this() throws when no shared
// pointer holds the document, which rules out a call from the constructor.
std::shared_ptr<RepositoryStateRulesHost> VantryRepoDocument::sharedHost() {
  return std::shared_ptr<RepositoryStateRulesHost>(shared_from_this(),
                                                   static_cast<RepositoryStateRulesHost*>(this));
}

// --- URL and query -----------------------------------------------------------

void VantryRepoDocument::read(const QUrl& url, const QString& type) {
  Keel2BaseRepoDocument::read(url, type);
  // A stored value would win in keel2URL(), so it is cleared after the base class has read the
  // URL.
  Keel2BaseRepoDocument::setKeel2URL(std::nullopt);
}

std::optional<QUrl> VantryRepoDocument::keel2URL() const {
  if (const std::optional<QUrl> stored = Keel2BaseRepoDocument::keel2URL()) return stored;
  if (!m_repoSchemeURL && !fileUrl().isEmpty()) m_repoSchemeURL = repoSchemeURL(fileUrl());
  return m_repoSchemeURL;
}

bool VantryRepoDocument::hasKeel2URL(const QUrl& url) const {
  if (keel2URL() == url) return true;
  const std::optional<QUrl> folder = repositoryFolderURL(url);
  // Both sides are optionals, and two empty ones compare equal. The test of folder keeps a URL
  // without a repository folder from matching a document that has none either.
  return folder && !fileUrl().isEmpty() && folder == repositoryFolderURL(fileUrl());
}

void VantryRepoDocument::setHistoryQuery(std::optional<platform::AttributedString> query) {
  Keel2BaseRepoDocument::setHistoryQuery(std::move(query));
  // Asked after the base class has taken the query, so the answer is about the new one. While a
  // query remains, the selected source is left as it is.
  if (hasHistoryQuery()) return;
  // A search that ends gives the history back the reference it showed
  // before the search, not every branch and tag.
  setSelectedSourceItem(itemBeforeSearch().value_or(SelectedSourceItem(SelectedSourceItem::None{})));
}

// --- State -------------------------------------------------------------------

void VantryRepoDocument::setState(RepositoryDocumentState state) {
  // An equal state is still sent to subscribers and still sets the diff context; only the choice
  // of tab depends on a change. The old value has to be read before the send overwrites it.
  const RepositoryDocumentState old = m_state.value();
  m_state.send(state);
  setDiffContext(state.isShowingWorkspace ? DiffContext::workspace : DiffContext::commit);
  if (state == old) return;
  // After the current work, so that several writes in one pass settle first.
  const auto self = std::static_pointer_cast<VantryRepoDocument>(shared_from_this());
  // The block holds a strong pointer, so the document lives until it has run. The window is looked
  // up inside it, since it may be gone or replaced by then; without one nothing happens.
  platform::DispatchQueue::main().async([self] {
    const auto* window = qobject_cast<Keel2BaseRepoWindow*>(self->repositoryWindow());
    if (MainTabViewController* tabs = window ? window->mainTabViewController() : nullptr)
      tabs->selectContentTab();
  });
}

// Without a conflict model the answer is false, while the publisher below is then absent and never
// sends false.
bool VantryRepoDocument::isShowingLocalChanges() const {
  return m_conflictListModel && m_conflictListModel->isShowingLocalChanges();
}

std::optional<platform::Publisher<bool>> VantryRepoDocument::isShowingLocalChangesPublisher() const {
  if (!m_conflictListModel) return std::nullopt;
  return m_conflictListModel->isShowingLocalChangesPublisher();
}

void VantryRepoDocument::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  const std::optional<Changeset> first = firstChangeset();
  // Two selected changesets, none, or a single commit or stash go to the base class. What is left
  // is one changeset that is neither commit nor stash.
  if (selectedChangesets().size() != 1 || !first || first->isCommitOrStash()) {
    Keel2BaseRepoDocument::loadSelectedDeltas(std::move(done));
    return;
  }
  std::vector<DeltaLite> deltas;
  const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager();
  if (const LocalChangesDiffManager::Result result = manager ? manager->result() : nullptr)
    for (const Delta& delta : result->diff()) deltas.push_back(delta.lite());
  // This path calls done before returning, with an empty list when there is no manager or no
  // result yet.
  done(std::move(deltas));
}

// --- Set-up ------------------------------------------------------------------

void VantryRepoDocument::setUp() {
  // The base class makes the working-copy diff client, which the model
  // follows from the start.
  Keel2BaseRepoDocument::setUp();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (controller) {
    m_conflictListModel = ConflictListModel::make(controller);
    // The document keeps this subscription as a member, so a shared pointer in its callback would
    // make a cycle and the document would never be freed.
    const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
    m_actionRefusalPresenter = m_conflictListModel->actionRefusedPublisher().subscribe(
        [weak](const ConflictListModel::ActionRefusal& refusal) {
          if (const auto self = std::static_pointer_cast<VantryRepoDocument>(weak.lock()))
            self->presentActionRefusal(refusal);
        });
    platform::DispatchQueue::main().async([weak] {
      const auto self = std::static_pointer_cast<VantryRepoDocument>(weak.lock());
      if (const std::shared_ptr<LocalChangesDiffManager> manager =
              self ? self->localChangesDiffManager() : nullptr)
        manager->scheduleRequest();
    });
  }
  // Comes after the model is made, because the two conflict list subscriptions are skipped when it
  // is null.
  installSelectionSubscriptions();
  // The count is applied to a copy, which is then written once through setState(), so the diff
  // context is set along with it. Without a controller or conflict status the count is passed as
  // absent, not as zero.
  RepositoryDocumentState first = state();
  first.applyConflictCount(
      controller && controller->conflictStatus()
          ? std::optional<std::int64_t>(controller->conflictStatus()->state().conflictCount)
          : std::nullopt,
      first.numberOfConflicts, [this](const RepositoryUsageSignal& signal) { sendUsageSignal(signal); });
  setState(first);
  // Last, so that the rules subscribed here start from the state just written.
  installStateSubscriptions();
}

void VantryRepoDocument::installSelectionSubscriptions() {
  const std::weak_ptr<RepositoryStateRulesHost> host = sharedHost();
  // Wraps a rule so that it runs only while the document exists. The locked pointer is held during
  // the call, so the document cannot be destroyed in the middle of a rule.
  const auto withHost = [host](auto rule) {
    return [host, rule](const auto& value) {
      if (const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock()) rule(*strong, value);
    };
  };
  m_commitSelectionAnalyticsSink =
      publishers::removeDuplicates(selectedChangesetsPublisher())
          .subscribe(withHost([](RepositoryStateRulesHost& rules, const std::vector<Changeset>& selection) {
            RepositoryStateRules::commitSelectionSignal(rules, selection);
          }));
  if (m_conflictListModel) {
    m_selectedConflictedFileSink =
        publishers::removeDuplicates(m_conflictListModel->selectedRelativePathPublisher())
            .subscribe(withHost([](RepositoryStateRulesHost& rules, const std::optional<QString>& path) {
              RepositoryStateRules::conflictedFileSelectionSignal(rules, path);
            }));
    // Passed on without removing duplicates: each event carries the states before and after, and
    // the rule compares the two.
    m_conflictedFileSelectionStateSink = m_conflictListModel->selectionStatesChangePublisher().subscribe(
        withHost([](RepositoryStateRulesHost& rules, const ConflictListModel::SelectionStatesChange& change) {
          RepositoryStateRules::selectionStatesChanged(rules, change.previous, change.current);
        }));
  }
  m_selectedSourceItemSink =
      publishers::removeDuplicates(selectedSourceItemPublisher())
          .subscribe(withHost([](RepositoryStateRulesHost& rules, const std::optional<SelectedSourceItem>&) {
            RepositoryStateRules::referenceSelectionSignal(rules);
          }));
  m_legacyRefreshHelper = observeRefresh(kLegacyRefreshTriggers, [host](const platform::Notification&) {
    if (const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock())
      RepositoryStateRules::refresh(*strong);
  });
}

void VantryRepoDocument::installStateSubscriptions() {
  const std::weak_ptr<RepositoryStateRulesHost> host = sharedHost();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (controller && controller->conflictStatus()) {
    // Reduced to a yes or no before duplicates are removed: going from 2 conflicts to 3 does not
    // run the rule, going from 3 to 0 runs it with false.
    const auto hasConflicts =
        publishers::map(controller->conflictStatus()->statePublisher(),
                        [](const ConflictStatusState& state) { return state.conflictCount > 0; });
    m_conflictedStateDetector = publishers::removeDuplicates(hasConflicts).subscribe([host](bool conflicted) {
      if (const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock())
        RepositoryStateRules::conflictsChanged(*strong, conflicted);
    });
  }
  const platform::Publisher<std::vector<Changeset>> selection =
      publishers::removeDuplicates(selectedChangesetsPublisher());
  m_changesetListener = selection.subscribe([host](const std::vector<Changeset>& changesets) {
    if (const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock())
      RepositoryStateRules::selectedChangesetsChanged(*strong, changesets);
  });
  // Only single selections reach the reset; a repeat of the last one does
  // not, even with other selections between them.
  const auto single = platform::Publisher<std::vector<Changeset>>(
      [source = selectedChangesetsPublisher()](platform::Publisher<std::vector<Changeset>>::Callback out) {
        // For the selections [A], [A, B], [A] only the first and last pass this filter, and as
        // they are equal the reset runs once. m_changesetListener, which has no such filter, is
        // called for all three.
        return source.subscribe([out = std::move(out)](const std::vector<Changeset>& changesets) {
          if (changesets.size() == 1) out(changesets);
        });
      });
  m_pathSelectionResetter =
      publishers::removeDuplicates(single).subscribe([host](const std::vector<Changeset>& changesets) {
        if (const std::shared_ptr<RepositoryStateRulesHost> strong = host.lock())
          RepositoryStateRules::singleChangesetSelected(*strong, changesets.front());
      });
}

// --- Window ------------------------------------------------------------------

void VantryRepoDocument::makeWindowControllers() {
  Keel2BaseRepoDocument::makeWindowControllers();
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow());
  if (!window) return;
  // kContentSize leaves out the toolbar, so its height is added: one of 40 gives a window of 1100
  // by 700, a hidden one 1100 by 660. isHidden() is used because isVisible() is also false for a
  // toolbar whose window has not been shown yet.
  window->resize(kContentSize +
                 QSize(0, window->toolbar()->isHidden() ? 0 : window->toolbar()->sizeHint().height()));
  removeRepositoryToolbarItem();

  // The header gets its document and table before the list takes it as delegate, so the list does
  // not meet a half-filled one.
  m_commitListHeader.setDocument(std::static_pointer_cast<RepositoryDocument>(shared_from_this()));
  m_commitListHeader.setTableView(window->commitListTableView());
  if (CommitListViewController* list = window->commitListViewController()) {
    m_headerList = list;
    list->setHeaderDelegate(&m_commitListHeader);
    // The window may be deleted only after the document.
    connect(this, &platform::ui::Document::closed, this, &VantryRepoDocument::releaseCommitListHeader,
            Qt::UniqueConnection);
  }

  if (MainTabViewController* tabs = window->mainTabViewController()) {
    tabs->setDelegate(m_mainTabDelegate);
    tabs->selectContentTab();
  }

  const std::shared_ptr<RepositoryStateRulesHost> host = sharedHost();
  // The publisher sends the current state first, so the rule runs once on subscribing. After that
  // it runs when the flag flips, not when only the number of conflicts changes.
  m_workspaceSelectionSink =
      publishers::removeDuplicates(
          publishers::map(statePublisher(),
                          [](const RepositoryDocumentState& state) { return state.isShowingWorkspace; }))
          .subscribe([weak = std::weak_ptr<RepositoryStateRulesHost>(host)](bool showing) {
            if (const std::shared_ptr<RepositoryStateRulesHost> strong = weak.lock())
              RepositoryStateRules::workspaceShownChanged(strong, showing);
          });

  // Cleared even when there is no manager, so that an updater from an earlier call does not stay
  // behind.
  m_infoTabUpdater.reset();
  if (const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager()) {
    // The client may publish on any thread; the rule runs on the main one.
    const auto deltas = publishers::removeDuplicates(
        publishers::map(publishers::receiveOnMain(manager->allResultsPublisher()),
                        [](const LocalChangesDiffManager::Result& result) {
                          return result ? result->diff() : std::vector<Delta>();
                        }));
    // Runs the rule when either the deltas or the diff context changes, with the latest value of
    // both. A null result counts as no deltas, so it equals an empty diff and is dropped as a
    // duplicate after one.
    m_infoTabUpdater =
        publishers::combineLatest(deltas, diffContextPublisher())
            .subscribe([weak = std::weak_ptr<RepositoryStateRulesHost>(host)](
                           const std::pair<std::vector<Delta>, DiffContext>& inputs) {
              if (const std::shared_ptr<RepositoryStateRulesHost> strong = weak.lock())
                RepositoryStateRules::infoTabInputsChanged(strong, inputs.first, inputs.second);
            });
  }
}

void VantryRepoDocument::removeRepositoryToolbarItem() {
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow());
  QToolBar* toolbar = window ? window->toolbar() : nullptr;
  if (!toolbar) return;
  for (QAction* action : toolbar->actions()) {
    if (toolbarItemIdentifier(*toolbar, *action) != kRepositoryToolbarItem) continue;
    toolbar->removeAction(action);
    // Only the first match is removed, and the loop ends there.
    return;
  }
}

void VantryRepoDocument::selectWorkspaceRow() {
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow());
  CommitListViewController* list = window ? window->commitListViewController() : nullptr;
  // Without the workspace row, row 0 is the newest commit.
  if (!list || !list->headerDelegate() || list->headerDelegate()->numberOfHeaderRows() == 0) return;
  list->selectRows({0});
}

// Returns false when there is no window or info tab, in which case nothing was switched.
bool VantryRepoDocument::showInfoTab(bool placeholder) {
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow());
  InfoTabViewController* info = window ? window->infoTabViewController() : nullptr;
  if (!info) return false;
  if (placeholder)
    info->showPlaceholder();
  else
    info->showCommitInspector();
  return true;
}

void VantryRepoDocument::sendUsageSignal(const RepositoryUsageSignal& signal) {
  const std::optional<app::ActionAnalytics::Action> action = app::ActionAnalytics::action(signal.action);
  // An unknown action drops the whole signal, whereas an unknown property is left out by itself
  // and the rest is still sent.
  if (!action) return;
  app::ActionAnalytics::Properties properties;
  for (auto it = signal.properties.cbegin(); it != signal.properties.cend(); ++it)
    if (const std::optional<app::ActionAnalytics::PropertyKey> key = propertyKey(it.key()))
      properties.insert(*key, it.value());
  app::ActionAnalytics::send(*action, properties);
}

}  // namespace vantry
