/*
 * Brings the results of the working copy's diff client into the diff text. viewDidAppear()
 * subscribes to the client's first screens, results and failures; first screens go straight to
 * offer(), results through a throttle, and offer() drops one, parks it in m_waiting or passes it
 * to setResultDiff(). Lists end in setSortedDiff(), which stores them in m_diff under the lock and
 * tells the text controller to update. The controller is not handed the list: it pulls it through
 * the callback given in makeDiffTextController(). When its update ends, updatingDidChange() shows
 * what was parked.
 */
#include "GitKit/document/LocalChangesDiffTextViewController.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesClient.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/LocalChangesHeaderView.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/SelectedPathsFollowing.h"

#include <utility>

namespace vantry {

LocalChangesDiffTextViewController::LocalChangesDiffTextViewController(HighlightTransport& transport)
    : DiffTextViewController(transport) {}

LocalChangesDiffTextViewController::~LocalChangesDiffTextViewController() = default;

std::shared_ptr<DiffTextContainerViewController> LocalChangesDiffTextViewController::embeddedContainer(
    const std::weak_ptr<LocalChangesDiffTextContainerOwner>& owner, HighlightTransport& transport) {
  if (const auto document = owner.lock()) {
    if (auto stored = document->localChangesDiffTextContainerViewController()) return stored;
  }
  auto container = std::make_shared<DiffTextContainerViewController>();
  auto content = std::make_shared<LocalChangesDiffTextViewController>(transport);
  container->setContentViewController(content);
  content->setContainerViewController(container);
  if (const auto document = owner.lock()) document->setLocalChangesDiffTextContainerViewController(container);
  return container;
}

std::optional<std::vector<Delta>> LocalChangesDiffTextViewController::diff() const {
  // Copied outside the lock.
  const std::shared_ptr<const std::vector<Delta>> held = sharedDiff();
  if (!held) return std::nullopt;
  // `held` keeps this list alive and it is const, so a new result may replace m_diff meanwhile
  // without disturbing the copy.
  return *held;
}

std::shared_ptr<const std::vector<Delta>> LocalChangesDiffTextViewController::sharedDiff() const {
  const std::lock_guard lock(m_serial);
  return m_diff;
}

bool LocalChangesDiffTextViewController::hasDiff() const { return sharedDiff() != nullptr; }

void LocalChangesDiffTextViewController::setDiff(std::optional<std::vector<Delta>> deltas) {
  setSortedDiff(
      deltas ? std::make_shared<const std::vector<Delta>>(sortedByDirectoryAndFilename(std::move(*deltas)))
             : nullptr);
}

void LocalChangesDiffTextViewController::setResultDiff(
    const std::shared_ptr<const LocalChangesDiffResult>& result) {
  const std::vector<Delta>& deltas = result->diff();
  // The aliasing pointer points at the list but shares ownership of `result`, so the whole result
  // lives as long as the list is held here or by a reader. A list in another order is copied and
  // sorted by setDiff() instead, since the result itself is const.
  if (isInDisplayOrder(deltas))
    setSortedDiff(std::shared_ptr<const std::vector<Delta>>(result, &deltas));
  else
    setDiff(deltas);
}

void LocalChangesDiffTextViewController::offer(const std::shared_ptr<const LocalChangesDiffResult>& result,
                                               bool firstScreen) {
  // Example: while first screen A is being brought in, a first screen B is parked, then a whole
  // result C takes its place; a first screen D that comes after is dropped here, because C is
  // waiting and is whole.
  if (firstScreen && ((m_waiting && !m_waiting->firstScreen) || (hasDiff() && !m_showsFirstScreen))) return;
  const std::shared_ptr<DiffTextController>& text = diffTextController();
  if (m_showsFirstScreen && text && text->isUpdating()) {
    m_waiting = Waiting{result, firstScreen};
    return;
  }
  setResultDiff(result);
  // Set last, because setResultDiff() ends in setSortedDiff(), which clears the flag.
  m_showsFirstScreen = firstScreen;
}

void LocalChangesDiffTextViewController::updatingDidChange(const DiffTextController* text) {
  // The pointer is compared before it is used, so a signal from a controller that has since been
  // replaced is ignored without touching it.
  if (text != diffTextController().get() || text->isUpdating() || !m_waiting) return;
  // Taken out by value first: setSortedDiff() resets m_waiting, and a reference into it would not
  // outlive that call.
  const Waiting waiting = *std::exchange(m_waiting, std::nullopt);
  setResultDiff(waiting.result);
  m_showsFirstScreen = waiting.firstScreen;
}

void LocalChangesDiffTextViewController::setSortedDiff(std::shared_ptr<const std::vector<Delta>> deltas) {
  // A list set by any route counts as whole and outdates whatever is parked; offer() and
  // updatingDidChange() raise the flag again afterwards for a first screen.
  m_showsFirstScreen = false;
  m_waiting.reset();
  bool differ = false;
  bool empty = false;
  {
    const std::lock_guard lock(m_serial);
    // The pointers are compared first, so the deltas themselves are compared only when two
    // distinct lists exist. No list and an empty list differ: going from none to an empty one asks
    // for the indicator, then the placeholder.
    differ = m_diff != deltas && (!m_diff || !deltas || *m_diff != *deltas);
    m_diff = std::move(deltas);
    empty = m_diff && m_diff->empty();
  }
  if (differ) showLoadingIndicator();
  // An equal list still goes through the controller: it edits nothing then,
  // but ends with the text settled.
  if (diffTextController()) diffTextController()->setNeedsUpdate();
  if (empty)
    showPlaceholder();
  else
    showDiff();
}

std::shared_ptr<LocalChangesDiffManager> LocalChangesDiffTextViewController::localChangesDiffManager() {
  if (!isViewLoaded()) return nullptr;
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(view()));
  const auto client = std::dynamic_pointer_cast<LocalChangesClient>(document);
  return client ? client->localChangesDiffManager() : nullptr;
}

void LocalChangesDiffTextViewController::viewDidAppear() {
  DiffTextViewController::viewDidAppear();
  m_selectedPathsRefreshHelper.reset();
  if (ChangesetContext* context = isViewLoaded() ? changesetContext(view()) : nullptr)
    m_selectedPathsRefreshHelper = followSelectedRelativePaths(
        *context, weak_from_this(), [this] { m_nextUpdateShouldBeFromScratch = true; });
  // Replacing a subscription ends it before its filter goes.
  m_diffUpdater.reset();
  m_firstScreenFollower.reset();
  m_failureFollower.reset();
  m_resultThrottle.reset();
  const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager();
  if (!manager) return;
  const std::weak_ptr<DiffTextViewController> weak = weak_from_this();
  // Only a view that shows no diff yet, or a first screen, takes a first
  // screen: the parts of the answer behind it bring in more of it as they
  // come and the whole the rest, and a whole diff shown is never cut back
  // to its first files.
  m_firstScreenFollower =
      manager->firstScreenPublisher().subscribe([weak](const LocalChangesDiffManager::Result& first) {
        const auto self = std::static_pointer_cast<LocalChangesDiffTextViewController>(weak.lock());
        if (self && first) self->offer(first, true);
      });
  using SharedResult = std::shared_ptr<const LocalChangesDiffResult>;
  // Must exist before the subscription to the results below, which takes a weak pointer to it;
  // taken from a null m_resultThrottle, that pointer would never lock and each result would be
  // dropped.
  m_resultThrottle = std::make_shared<platform::Throttle<SharedResult>>(
      kResultThrottle, true, [weak](const SharedResult& result) {
        if (const auto self = std::static_pointer_cast<LocalChangesDiffTextViewController>(weak.lock()))
          self->offer(result, false);
      });
  // A failed request shows why in place of the diff, until a diff comes.
  m_failureFollower =
      manager->failurePublisher().subscribe([weak](const std::optional<DiffFailure>& failure) {
        if (!failure) return;
        if (const auto self = weak.lock()) self->showFailure(diffFailureText(*failure));
      });
  // The present results, as the client holds them.
  m_diffUpdater = manager->allResultsPublisher().subscribe(
      [throttle = std::weak_ptr(m_resultThrottle)](const LocalChangesDiffManager::Result& result) {
        if (!result) return;
        if (const auto filter = throttle.lock()) filter->send(result);
      });
}

std::shared_ptr<DiffTextController> LocalChangesDiffTextViewController::makeDiffTextController() {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(view()));
  if (!document) return nullptr;
  const std::weak_ptr<DiffTextViewController> weak = weak_from_this();
  // The text follows the client's results, never a refresh.
  auto controller = DiffTextController::make(
      document, weak_from_this(), RefreshTrigger(), true, [weak]() -> DiffTextController::SharedDeltas {
        const auto self = std::static_pointer_cast<LocalChangesDiffTextViewController>(weak.lock());
        return self ? self->sharedDiff() : nullptr;
      });
  // A list may have arrived before there was a controller, when setSortedDiff() had nothing to
  // notify, so the first update is asked for here.
  if (diff()) controller->setNeedsUpdate();
  QObject::connect(controller.get(), &DiffTextController::updatingDidChange, this,
                   [this, text = controller.get()] { updatingDidChange(text); });
  return controller;
}

TextBlockDecoratorView* LocalChangesDiffTextViewController::makeHeaderView() {
  return new LocalChangesHeaderView;
}

bool LocalChangesDiffTextViewController::wantsFullReload() {
  // Other files than before: the text starts over, from the top, so that it
  // shows the first of them and not what it kept before.
  const bool pickedOthers = std::exchange(m_nextUpdateShouldBeFromScratch, false);
  // The flag was already cleared above. Were the exchange on the right of this ||, a true from the
  // base would skip it and leave a second full reload behind.
  return DiffTextViewController::wantsFullReload() || pickedOthers;
}

void LocalChangesDiffTextViewController::untruncateDelta(const Delta& delta) {
  if (const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager())
    manager->untruncate(delta);
}

}  // namespace vantry
