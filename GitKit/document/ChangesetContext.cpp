/*
 * Implements the behaviour that contexts share on top of the virtual accessors their owners
 * provide. makeCommitList() builds the list and subscribes it to the selected source item, while
 * reloadCommitListForSource() pushes that item on demand. The commit diff methods forward to the
 * controller's diff manager. Controller, walker and list may each be absent, so methods fetch them
 * afresh and give up quietly when one is null.
 */
#include "GitKit/document/ChangesetContext.h"

#include "GitCore/git/OID.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"

namespace vantry {

std::optional<QString> notificationMessage(const platform::Notification& notification) {
  if (notification.name != changesetNotifications::kMessageDidChange) return std::nullopt;
  const QVariant value = notification.userInfo.value(changesetNotifications::kMessageKey);
  // The type is checked because QVariant::toString() would also convert a number, say 5 to "5". A
  // missing key gives an invalid variant and ends here too, whereas an empty string counts as a
  // message.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

void ChangesetContext::postCommitListDidChange(bool shouldScrollToTop) {
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kCommitListDidChange, notificationObject(),
      {{changesetNotifications::kShouldScrollToTopKey, shouldScrollToTop}});
}

void ChangesetContext::postSearchProgressDidChange() {
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSearchProgressDidChange,
                                                     notificationObject());
}

// An early return leaves an existing list and its subscription as they were.
void ChangesetContext::makeCommitList() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller) return;
  const std::shared_ptr<RevWalk> walker = revWalk();
  if (!walker) return;
  const std::shared_ptr<CommitSignatureResolver>& resolver = controller->commitSignatureResolver();
  if (!resolver) return;
  const std::shared_ptr<ChangesetContext> self = sharedChangesetContext();
  // The list must be set before the subscription below: the publisher hands over its current value
  // first, and the callback looks the list up through the context.
  setCommitList(CommitListFacade::make(controller, walker, std::weak_ptr<CommitListNotifier>(self), resolver,
                                       selectedSourceItem(), includeTrackedBranchInSource()));

  // The list follows the selected source item for as long as the context
  // lives; the subscription holds it weakly.
  const std::weak_ptr<ChangesetContext> weak = self;
  m_sourceItemSynchronisation =
      selectedSourceItemPublisher().subscribe([weak](const std::optional<SelectedSourceItem>& item) {
        const std::shared_ptr<ChangesetContext> context = weak.lock();
        // A cleared selection is ignored here, so the list keeps its last source;
        // reloadCommitListForSource() passes an explicit none instead.
        if (!context || !item) return;
        const std::shared_ptr<CommitListFacade> list = context->commitList();
        if (context->repository() && list)
          list->setSelectedSourceItem(item, context->includeTrackedBranchInSource());
      });
}

void ChangesetContext::reloadCommitListForSource(std::uint8_t /*argument*/) {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->repository()) return;
  const std::shared_ptr<CommitListFacade> list = commitList();
  if (!list) return;
  list->setSelectedSourceItem(selectedSourceItem().value_or(SelectedSourceItem(SelectedSourceItem::None{})),
                              includeTrackedBranchInSource());
}

platform::Publisher<QStringList> ChangesetContext::commitRelativePathsPublisher() const {
  // Mapping comes before the duplicate check, so a change to another context's paths, which leaves
  // the commit paths equal, isn't passed on. A missing commit entry reads as an empty list.
  return publishers::removeDuplicates(
      publishers::map(selectedRelativePathsPublisher(),
                      [](const SelectedRelativePaths& paths) { return paths.value(DiffContext::commit); }));
}

std::optional<Changeset> ChangesetContext::selectedChangeset() const {
  const std::vector<Changeset> selection = selectedChangesets();
  // Both an empty selection and one of two or more changesets give none.
  if (selection.size() != 1) return std::nullopt;
  return selection.front();
}

void ChangesetContext::selectChangeset(std::optional<Changeset> changeset) {
  std::vector<Changeset> selection;
  if (changeset) selection.push_back(std::move(*changeset));
  setSelectedChangesets(std::move(selection));
}

std::optional<platform::Publisher<InternalCommitDiffResult>> ChangesetContext::commitDiffResultPublisher() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  // Callers get no publisher at all in this case and must check before subscribing.
  if (!controller || !controller->commitDiffManager()) return std::nullopt;
  return controller->commitDiffManager()->resultPublisher(sharedChangesetContext());
}

// Stashes and commits take the same path; only the diff context passed along tells them apart.
void ChangesetContext::requestCommitDeltas(const OID& oid, bool isStash) {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->commitDiffManager()) return;
  controller->commitDiffManager()->requestDeltas(
      oid.rawValue(), isStash ? DiffContext::stash : DiffContext::commit, sharedChangesetContext());
}

}  // namespace vantry
