/*
 * Turns selection changes into diff requests, and arriving results into text. A selection passes a
 * check for repeats and a debounce on its way to setCommit, which empties the text and asks the
 * context for deltas. Results come back through a throttle to receive, which drops those of other
 * commits and hands deltas to setDiff. That stores them sorted under m_serial, and the text
 * controller fetches them through the closure given to it in makeDiffTextController. viewDidAppear
 * connects both paths, replacing earlier subscriptions, and then reads the selection once
 * directly.
 */
#include "GitKit/document/CommitDiffTextViewController.h"

#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/CommitHeaderView.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/SelectedPathsFollowing.h"

#include <utility>

namespace vantry {

namespace {

std::optional<Commit> commitOf(const std::optional<Changeset>& changeset) {
  if (!changeset) return std::nullopt;
  if (changeset->kind() != Changeset::Kind::commit && changeset->kind() != Changeset::Kind::stash)
    return std::nullopt;
  return changeset->commit();
}

}  // namespace

CommitDiffTextViewController::CommitDiffTextViewController(HighlightTransport& transport)
    : DiffTextViewController(transport) {}

CommitDiffTextViewController::~CommitDiffTextViewController() = default;

ChangesetContext* CommitDiffTextViewController::changesetContext() const {
  // The context is looked up through the view, so before the view is loaded the answer is null and
  // callers do without it.
  if (!isViewLoaded()) return nullptr;
  return vantry::changesetContext(const_cast<CommitDiffTextViewController*>(this)->view());
}

void CommitDiffTextViewController::setCommit(std::optional<Commit> commit) {
  // The new commit is stored before the change is handled, since commitDidChange reads m_commit to
  // make the request and receive matches results against it.
  std::optional<Commit> old = std::exchange(m_commit, std::move(commit));
  commitDidChange(old);
}

void CommitDiffTextViewController::commitDidChange(const std::optional<Commit>& oldValue) {
  // Nothing changed when both are none or both hold the same commit. Comparing has_value first
  // keeps either dereference from touching an empty optional.
  if (oldValue.has_value() == m_commit.has_value() && (!m_commit || *oldValue == *m_commit)) return;
  // Needed here although setDiff also shows it: setDiff returns early when no deltas were stored.
  showLoadingIndicator();
  setDiff(std::nullopt);
  if (!m_commit) return;
  const OID oid = m_commit->oid();
  // Set before the request, so that the rebuild for the new deltas finds the flag however soon
  // they arrive.
  m_nextRebuildShouldBeFromScratch = true;
  // A stash is asked for as a commit: its first parent is what it changed.
  if (ChangesetContext* context = changesetContext()) context->requestCommitDeltas(oid, false);
}

std::optional<std::vector<Delta>> CommitDiffTextViewController::diff() const {
  const std::lock_guard lock(m_serial);
  return m_diff;
}

void CommitDiffTextViewController::setDiff(std::optional<std::vector<Delta>> deltas) {
  // Sorting comes before the comparison, since the stored deltas are sorted too; unsorted input
  // would look like a change.
  if (deltas) deltas = sortedByDirectoryAndFilename(std::move(*deltas));
  bool differ = false;
  {
    // The lock covers only the comparison and the store. The call to diff() further down takes the
    // same mutex, which is not recursive, so a wider scope would deadlock.
    const std::lock_guard lock(m_serial);
    differ = m_diff != deltas;
    m_diff = std::move(deltas);
  }
  if (!differ) return;
  showLoadingIndicator();
  if (diffTextController()) diffTextController()->setNeedsUpdate();
  // While the request runs the empty text stays up; only a commit that
  // changes nothing shows the placeholder.
  const std::optional<std::vector<Delta>> current = diff();
  if (!current || !current->empty())
    showDiff();
  else
    showPlaceholder();
}

void CommitDiffTextViewController::receive(const InternalCommitDiffResult& result) {
  // A result can arrive after the selection has moved on; comparing ids keeps it from replacing
  // the text of the commit now shown.
  if (!m_commit || m_commit->oid().rawValue() != result.commitSHA()) return;
  if (!result.failure()) return setDiff(result.diff());
  // No deltas: the text empties, and the failure shows where it was.
  {
    const std::lock_guard lock(m_serial);
    // Cleared directly and not through setDiff, which would bring up the loading indicator and the
    // diff, and would do nothing if no deltas were stored.
    m_diff.reset();
  }
  if (diffTextController()) diffTextController()->setNeedsUpdate();
  showFailure(diffFailureText(*result.failure()));
}

void CommitDiffTextViewController::applySelection(const std::vector<Changeset>& changesets) {
  // Two selected changesets give no commit, and so does a single one that is neither a commit nor
  // a stash.
  setCommit(changesets.size() == 1 ? commitOf(changesets.front()) : std::nullopt);
}

void CommitDiffTextViewController::updateCommitFromSelection() {
  ChangesetContext* context = changesetContext();
  if (!context || context->selectedChangesets().size() != 1) {
    setCommit(std::nullopt);
    return;
  }
  setCommit(commitOf(context->firstChangeset()));
}

void CommitDiffTextViewController::viewDidAppear() {
  DiffTextViewController::viewDidAppear();
  // The closures below hold the controller weakly: a value still waiting in a filter neither
  // prolongs its life nor reaches it after its end.
  const std::weak_ptr<DiffTextViewController> weak = weak_from_this();
  auto self = [weak]() -> std::shared_ptr<CommitDiffTextViewController> {
    return std::static_pointer_cast<CommitDiffTextViewController>(weak.lock());
  };
  if (const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(view())))
    document->setCommitDiffTextViewController(self());

  m_selectedPathsRefreshHelper.reset();
  if (ChangesetContext* context = changesetContext())
    m_selectedPathsRefreshHelper = followSelectedRelativePaths(*context, weak, [self] {
      // Other files than before: the text starts over, from the top, so
      // that it shows the first of them and not what it kept before.
      if (const auto controller = self()) controller->m_nextRebuildShouldBeFromScratch = true;
    });

  // Replacing a subscription ends it before its filter goes.
  m_refreshHelper.reset();
  m_selectionDebounce.reset();
  if (ChangesetContext* context = changesetContext()) {
    m_selectionDebounce = std::make_shared<platform::Debounce<std::vector<Changeset>>>(
        kSelectionDebounce, [self](const std::vector<Changeset>& changesets) {
          if (const auto controller = self()) controller->applySelection(changesets);
        });
    // The last list passed on, with a mutex of its own because the selection may be set from any
    // thread. Selections A, A, B send A and B to the debounce.
    struct LastSelection {
      std::mutex mutex;
      std::optional<std::vector<Changeset>> value;
    };
    auto last = std::make_shared<LastSelection>();
    // The subscription holds the debounce weakly and m_selectionDebounce owns it, so resetting
    // that member leaves a late value with nowhere to go.
    m_refreshHelper = context->selectedChangesetsPublisher().subscribe(
        [last, debounce = std::weak_ptr(m_selectionDebounce)](const std::vector<Changeset>& changesets) {
          {
            const std::lock_guard lock(last->mutex);
            if (last->value == changesets) return;
            last->value = changesets;
          }
          if (const auto filter = debounce.lock()) filter->send(changesets);
        });
  }

  // The subscription ends first here too, then the throttle it feeds.
  m_diffUpdater.reset();
  m_resultThrottle.reset();
  ChangesetContext* context = changesetContext();
  if (const auto publisher = context ? context->commitDiffResultPublisher() : std::nullopt) {
    m_resultThrottle = std::make_shared<platform::Throttle<InternalCommitDiffResult>>(
        kResultThrottle, true, [self](const InternalCommitDiffResult& result) {
          if (const auto controller = self()) controller->receive(result);
        });
    m_diffUpdater = publisher->subscribe(
        [throttle = std::weak_ptr(m_resultThrottle)](const InternalCommitDiffResult& result) {
          if (const auto filter = throttle.lock()) filter->send(result);
        });
  }

  // Comes last so that the result subscription is in place before the current commit is requested.
  // If the debounce later delivers the same selection, setCommit finds no change and asks for
  // nothing.
  updateCommitFromSelection();
}

std::shared_ptr<DiffTextController> CommitDiffTextViewController::makeDiffTextController() {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(view()));
  if (!document) return nullptr;
  const std::weak_ptr<DiffTextViewController> weak = weak_from_this();
  // Only new results change a commit's diff, never a refresh.
  auto controller = DiffTextController::make(
      document, weak_from_this(), RefreshTrigger(), true, [weak]() -> DiffTextController::SharedDeltas {
        // Runs whenever the text controller wants the deltas. Null means that there are none or
        // that this controller is gone; a commit without changes gives a pointer to an empty list
        // instead.
        const auto self = std::static_pointer_cast<CommitDiffTextViewController>(weak.lock());
        std::optional<std::vector<Delta>> diff = self ? self->diff() : std::nullopt;
        return diff ? std::make_shared<const std::vector<Delta>>(std::move(*diff)) : nullptr;
      });
  // Deltas may have been stored before this controller existed, when setDiff had nothing to
  // notify.
  if (diff()) controller->setNeedsUpdate();
  return controller;
}

std::vector<QString> CommitDiffTextViewController::selectedPaths() const {
  const std::lock_guard lock(m_serial);
  std::vector<QString> paths;
  if (!m_diff) return paths;
  for (const Delta& delta : *m_diff) {
    // A rename from a.txt to b.txt is listed as a.txt; a delta without an old file falls back to
    // the new path.
    if (delta.oldFile)
      paths.push_back(delta.oldFile->path);
    else if (delta.newFile)
      paths.push_back(delta.newFile->path);
  }
  return paths;
}

TextBlockDecoratorView* CommitDiffTextViewController::makeHeaderView() { return new CommitHeaderView; }

bool CommitDiffTextViewController::wantsFullReload() {
  // Reads and clears the flag in one step, so a second call answers false until the flag is set
  // again.
  return std::exchange(m_nextRebuildShouldBeFromScratch, false);
}

void CommitDiffTextViewController::untruncateDelta(const Delta& delta) {
  if (!m_commit) return;
  const OID oid = m_commit->oid();
  // The whole delta comes back as a result for the same commit. A flag still set would make that
  // update start from an empty text instead of editing in place.
  m_nextRebuildShouldBeFromScratch = false;
  ChangesetContext* context = changesetContext();
  const std::shared_ptr<RepositoryController> controller =
      context ? context->repositoryController() : nullptr;
  if (controller && controller->commitDiffManager())
    controller->commitDiffManager()->completeTruncatedDelta(delta, oid, DiffContext::commit,
                                                            context->sharedChangesetContext());
}

}  // namespace vantry
