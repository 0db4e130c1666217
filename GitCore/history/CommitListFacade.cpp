/*
 * Presents three commit lists (history, search results and path filter) as one, forwarding row
 * queries to whichever the selected item calls for. Changes of the selection and of the repository
 * state are reduced to what matters, paired, throttled and turned into reload steps on the main
 * thread. A step picks the current list and starts its load; an item whose starting points must be
 * read from the repository takes a detour over a background queue. Steps are numbered so that a
 * slow read cannot replace the result of a newer step.
 */
#include "GitCore/history/CommitListFacade.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

// Runs `work` on the main thread: at once when already there.
void onMain(std::function<void()> work) {
  if (platform::DispatchQueue::isMainThread()) {
    work();
  } else {
    // The work may run after the caller has returned, so it must own its data and hold the facade
    // weakly.
    platform::DispatchQueue::main().async(std::move(work));
  }
}

// Where a selected item's starting points are read: a branch's upstream, a
// tag's commit and the merge heads come from the repository, whose lock a
// long read may hold. Made once and never destroyed, as work may still run
// on it at exit.
platform::DispatchQueue& sourceQueue() {
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.CommitListFacade.source"));
  return *queue;
}

}  // namespace

std::shared_ptr<CommitListFacade> CommitListFacade::make(
    const std::shared_ptr<RepositoryController>& repositoryController,
    const std::shared_ptr<RevWalk>& revWalk, const std::weak_ptr<CommitListNotifier>& commitListNotifier,
    const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver,
    std::optional<platform::Publisher<QList<OID>>> searchResultOIDs) {
  // Starts with no selected item, which the pipeline treats as all branches and tags.
  std::shared_ptr<CommitListFacade> facade =
      make(repositoryController, revWalk, commitListNotifier, commitSignatureResolver, std::nullopt, true);
  facade->setSearchResultOIDs(std::move(searchResultOIDs));
  return facade;
}

std::shared_ptr<CommitListFacade> CommitListFacade::make(
    const std::shared_ptr<RepositoryController>& repositoryController,
    const std::shared_ptr<RevWalk>& revWalk, const std::weak_ptr<CommitListNotifier>& commitListNotifier,
    const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver,
    std::optional<SelectedSourceItem> selectedSourceItem, bool includeTrackedBranchInSource) {
  std::shared_ptr<CommitListFacade> facade(new CommitListFacade());
  facade->m_includeTrackedBranchInSource = includeTrackedBranchInSource;
  facade->m_selectedSourceItem.send(std::move(selectedSourceItem));
  facade->m_repository = repositoryController->repository();
  // The lists get a weak reference because the facade owns them; a strong one would form a cycle
  // and keep both alive.
  const std::weak_ptr<HasSelectedSourceItem> self = facade;
  facade->m_commitList = std::make_shared<SourcedCommitList>(
      commitListNotifier, revWalk, repositoryController, commitSignatureResolver, self);
  // Without a repository only the history list exists and no pipeline runs, which is why the other
  // members test the search and filter lists for null.
  if (!repositoryController->repository()) return facade;
  facade->m_searchResultsCommitList = std::make_shared<SearchResultsCommitList>(
      commitListNotifier, repositoryController->repository(), commitSignatureResolver, self);
  // A walker of its own: a path filter's walk on the history's would end
  // the history's rows short of its end, and the history's next walk would
  // end the filter's results short.
  facade->m_filteredCommitList = std::make_shared<FilteredCommitList>(
      repositoryController, std::make_shared<RevWalk>(repositoryController->repository()), commitListNotifier,
      commitSignatureResolver, self);
  // Chooses a list even when there is no status, in which case no reload step would do it.
  facade->updateCurrentCommitList();
  if (const std::shared_ptr<RepositoryStatus>& status = repositoryController->status())
    facade->buildPipeline(status);
  return facade;
}

void CommitListFacade::setSelectedSourceItem(std::optional<SelectedSourceItem> item,
                                             bool includeTrackedBranchInSource) {
  // Set before the item is sent, as the reload step which the item triggers reads this flag.
  m_includeTrackedBranchInSource = includeTrackedBranchInSource;
  m_selectedSourceItem.send(std::move(item));
}

void CommitListFacade::setSearchResultOIDs(std::optional<platform::Publisher<QList<OID>>> searchResultOIDs) {
  if (m_searchResultsCommitList) m_searchResultsCommitList->setSearchResultOIDs(std::move(searchResultOIDs));
}

void CommitListFacade::updateCurrentCommitList() {
  std::shared_ptr<CommitListProtocol> current = m_commitList;
  if (const std::optional<SelectedSourceItem> item = selectedSourceItem()) {
    if (const auto* search = std::get_if<SelectedSourceItem::Search>(&item->value())) {
      current = search->filter ? std::shared_ptr<CommitListProtocol>(m_filteredCommitList)
                               : std::shared_ptr<CommitListProtocol>(m_searchResultsCommitList);
    }
  }
  // The old subscription goes first, so that counts of the list being left no longer reach the
  // facade's own count. The new one captures `this` and is held by the facade.
  m_countSubscription.cancel();
  if (current) {
    m_countSubscription = current->countPublisher().subscribe([this](int count) { m_count.send(count); });
  }
  m_currentCommitList.send(current);
}

std::shared_ptr<CommitFilter> CommitListFacade::filter() const {
  return m_filteredCommitList ? m_filteredCommitList->filter() : nullptr;
}

bool CommitListFacade::isFiltering() const {
  // A filter whose walk has finished is no longer filtering, even though its list may still be the
  // one shown.
  return m_filteredCommitList && m_filteredCommitList->shas() && !m_filteredCommitList->shas()->isExhausted();
}

bool CommitListFacade::isSearchResultsEmpty() const {
  return !m_searchResultsCommitList || m_searchResultsCommitList->oids().isEmpty();
}

bool CommitListFacade::isEmpty() const {
  const std::shared_ptr<CommitListProtocol> current = currentCommitList();
  return !current || current->isEmpty();
}

int CommitListFacade::count() const {
  const std::shared_ptr<CommitListProtocol> current = currentCommitList();
  return current ? current->count() : 0;
}

int CommitListFacade::maxTrackCount() const {
  const std::shared_ptr<CommitListProtocol> current = currentCommitList();
  return current ? current->maxTrackCount() : 0;
}

std::shared_ptr<CommitRowItem> CommitListFacade::item(int index) {
  if (const std::shared_ptr<CommitListProtocol> current = currentCommitList()) return current->item(index);
  // Without a current list the caller still gets a row, a placeholder with no commit, and not a
  // null pointer.
  return std::make_shared<CommitRowItem>(std::nullopt, nullptr, CommitAheadBehindStatus::neither);
}

std::optional<OID> CommitListFacade::oid(int index) {
  if (const std::shared_ptr<CommitListProtocol> current = currentCommitList()) return current->oid(index);
  return std::nullopt;
}

void CommitListFacade::buildPipeline(const std::shared_ptr<RepositoryStatus>& status) {
  // The facade owns the throttle and the subscriptions, so their callbacks hold it weakly;
  // otherwise it would keep itself alive. weak_from_this() needs a shared owner, so this must run
  // after the factory has wrapped the object.
  const std::weak_ptr<CommitListFacade> weakSelf = weak_from_this();
  // The throttle is made before the subscriptions: combine() drops a pair while there is none, so
  // a value delivered during subscribing would be lost.
  m_throttle =
      std::make_unique<platform::Throttle<Input>>(kReloadInterval, true, [weakSelf](const Input& input) {
        const std::shared_ptr<CommitListFacade> self = weakSelf.lock();
        if (!self) return;
        // The first pair, passed while the facade is made, loads at once:
        // its walk then runs in the background while the window around the
        // list is built. Every other pair is its own main-thread step, in
        // the order passed.
        if (!self->m_hasPassedPair && platform::DispatchQueue::isMainThread()) {
          // Set before the step runs, so a pair arriving from within it is queued and does not
          // nest.
          self->m_hasPassedPair = true;
          self->reloadStep(input);
          return;
        }
        self->m_hasPassedPair = true;
        platform::DispatchQueue::main().async([weakSelf, input] {
          if (std::shared_ptr<CommitListFacade> held = weakSelf.lock()) held->reloadStep(input);
        });
      });
  m_itemSubscription =
      m_selectedSourceItem.subscribe([weakSelf](const std::optional<SelectedSourceItem>& item) {
        onMain([weakSelf, item] {
          if (std::shared_ptr<CommitListFacade> self = weakSelf.lock()) self->receiveItem(item);
        });
      });
  m_stateSubscription =
      status->statePublisher().subscribe([weakSelf](const RepositoryControllerState& state) {
        // Only these two fields are taken, so state changes that touch neither are dropped as
        // duplicates in receiveState() and cause no reload.
        onMain([weakSelf, input = InputState{state.firstHeadReflogEntry, state.indexChecksum}] {
          if (std::shared_ptr<CommitListFacade> self = weakSelf.lock()) self->receiveState(input);
        });
      });
}

void CommitListFacade::receiveItem(const std::optional<SelectedSourceItem>& item) {
  // No item and an explicit "none" both become all branches and tags. Mapping before the
  // comparison means that switching between these three forms does not reload.
  SelectedSourceItem mapped = item ? *item : SelectedSourceItem(Source::allBranchesAndTags());
  if (std::holds_alternative<SelectedSourceItem::None>(mapped.value())) {
    mapped = SelectedSourceItem(Source::allBranchesAndTags());
  }
  if (m_latestItem && *m_latestItem == mapped) return;
  m_latestItem = std::move(mapped);
  combine();
}

void CommitListFacade::receiveState(const InputState& state) {
  if (m_latestState && *m_latestState == state) return;
  m_latestState = state;
  combine();
}

void CommitListFacade::combine() {
  // Nothing is sent until both halves have arrived once; after that a change of either one resends
  // it with the latest value of the other.
  if (m_latestItem && m_latestState && m_throttle) m_throttle->send(Input{*m_latestItem, *m_latestState});
}

void CommitListFacade::reloadStep(const Input& input) {
  const InputState& state = input.state;
  // A state with neither entry nor checksum loads and arms the flag. If the next one brings only a
  // reflog entry, it is skipped and disarms the flag, so the entry after that loads again. A
  // checksum disarms it at once: after the empty state, an entry together with a checksum does
  // load.
  if (state.indexChecksum) m_ignoreNextHeadReflogEntry = false;
  if (m_ignoreNextHeadReflogEntry && state.firstHeadReflogEntry) {
    m_ignoreNextHeadReflogEntry = false;
    return;
  }
  if (!state.firstHeadReflogEntry && !state.indexChecksum) m_ignoreNextHeadReflogEntry = true;
  updateCurrentCommitList();
  if (const auto* search = std::get_if<SelectedSourceItem::Search>(&input.item.value())) {
    // Counted although nothing is read here, so that a source read still under way for an earlier
    // item finds its number outdated and does not load the history.
    ++m_reloadSteps;
    // A search without a filter needs no load at this point; its list is fed by the publisher
    // given to setSearchResultOIDs().
    if (search->filter && m_filteredCommitList) m_filteredCommitList->load(search->filter);
    return;
  }
  const std::shared_ptr<Repository> repository = m_commitList->repository();
  if (!repository) return;
  // If step 4 is still reading a branch when step 5 passes, the counter is 5 by the time step 4
  // returns, and its source is discarded.
  const std::uint64_t step = ++m_reloadSteps;
  // A source given as it is needs nothing read from the repository.
  if (const auto* source = std::get_if<Source>(&input.item.value())) {
    m_commitList->load(*source, false);
    return;
  }
  // The item, the flag and a strong reference to the repository are captured here on the main
  // thread, so the background read touches no member of the facade and the repository outlives it.
  sourceQueue().async([weakSelf = weak_from_this(), item = input.item, repository, step,
                       includeTrackedBranch = m_includeTrackedBranchInSource] {
    Source source = item.source(repository, includeTrackedBranch);
    // Back to the main thread, where the step counter is changed, so comparing it and loading
    // cannot interleave with another step.
    platform::DispatchQueue::main().async([weakSelf, source = std::move(source), step] {
      const std::shared_ptr<CommitListFacade> self = weakSelf.lock();
      // A later step has passed meanwhile: its source is the one to show.
      if (self && self->m_reloadSteps == step) self->m_commitList->load(source, false);
    });
  });
}

}  // namespace vantry
