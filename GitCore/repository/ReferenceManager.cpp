/*
 * Keeps a snapshot of a repository's branches, tags, remotes, HEAD and submodules, and a tree of
 * source list items built from it. A change in the controller's status becomes an input, and
 * createState reads the references on top of the previous state to make the next one. The notifier
 * then rebuilds the tree on the main queue and asks for a references and a HEAD refresh. The
 * look-ups by object id read maps stored in the current state, so they do not touch the
 * repository.
 */
#include "GitCore/repository/ReferenceManager.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "GitCore/repository/BranchOrder.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "Utilities/Concurrency.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantry {

namespace {

using Kind = SourceListItem::Kind;

// The titles are keyed by their English text.
QString tr(const char* text) { return QCoreApplication::translate("Localizable", text); }

// A null object marks an item with no git object behind it, such as the root, a group or a folder.
std::shared_ptr<SourceListItem> makeItem(std::shared_ptr<const GitObjectProtocol> object, QString name,
                                         Kind kind) {
  return std::make_shared<SourceListItem>(std::move(object), std::move(name), kind);
}

// The branches' commits and the tags, as one locked pass of libgit2's
// reference iterator reads them: each new iterator reads the packed
// references again, and a listing of names followed by a look-up of each
// reads every loose reference file once more per name.
struct ReferenceListing {
  // The commit each branch (local or remote) peels to, by full name.
  QHash<QString, OID> branchCommits;
  QList<Tag> tags;
};

bool hasPrefix(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// A branch that does not peel to a commit, or a tag that cannot be read, is
// left out (logged). A failing iterator gives what it read.
ReferenceListing readReferences(const std::shared_ptr<Repository>& repository) {
  ReferenceListing listing;
  repository->withLock([&] {
    LibGitHandle<git_reference_iterator> iterator;
    // The star also crosses slashes here, so deeper names such as refs/heads/feature/x are matched
    // and the prefixes below sort them out.
    const int status = git_reference_iterator_glob_new(out(iterator), repository->handle(), "refs/*");
    // Leaving here keeps the listing empty: there are no tags then, but commitMap still looks up
    // each branch on its own.
    if (!LibGitError::succeeded(status) || !iterator) return;
    git_reference* next = nullptr;
    while (git_reference_next(&next, iterator.get()) == 0) {
      // git_reference_next hands over ownership. The handle takes it at once, so the reference is
      // also freed when its name matches none of the prefixes, as with refs/stash.
      LibGitHandle<git_reference> reference(next);
      const char* name = git_reference_name(reference.get());
      if (hasPrefix(name, "refs/tags/")) {
        // The local handle gives the reference away here and must not be used again in this
        // branch. tryLibGit confines a tag that throws to its own iteration, so the walk goes on
        // with the next reference.
        const Reference tagReference(std::move(reference), repository);
        if (std::optional<Tag> tag = tryLibGit([&] { return Tag::make(tagReference); }))
          listing.tags.append(std::move(*tag));
      } else if (hasPrefix(name, "refs/heads/") || hasPrefix(name, "refs/remotes/")) {
        LibGitHandle<git_object> commit;
        // Peeling follows symbolic references, so refs/remotes/origin/HEAD is listed with the
        // commit of the branch it points to.
        const int peeled = git_reference_peel(out(commit), reference.get(), GIT_OBJECT_COMMIT);
        if (LibGitError::succeeded(peeled) && commit)
          listing.branchCommits.insert(QString::fromUtf8(name), OID(*git_object_id(commit.get())));
      }
    }
    git_error_clear();  // the iterator's end is no failure
  });
  return listing;
}

// The commit each branch's reference peels to; branches that do not
// resolve are left out. `commits` is read now, the branches earlier: one
// missing from it is looked up on its own, which logs why it fails.
QHash<OID, QList<Branch>> commitMap(const Repository& repository, const QList<Branch>& branches,
                                    const QHash<QString, OID>& commits) {
  // Branches on the same commit share one entry and keep the order of `branches`: with main and
  // dev on one commit, its list holds both, in the order the caller sorted them.
  QHash<OID, QList<Branch>> map;
  for (const Branch& branch : branches) {
    if (const auto found = commits.constFind(branch.fullName()); found != commits.cend())
      map[*found].append(branch);
    else if (const std::optional<Commit> commit = commitOfReference(repository, branch.fullName()))
      map[commit->oid()].append(branch);
  }
  return map;
}

bool upstreamsDiffer(const Branch& a, const Branch& b) {
  const std::optional<Branch> upstreamA = a.upstream();
  const std::optional<Branch> upstreamB = b.upstream();
  return !optionalBranchesEqual(upstreamA, upstreamB);
}

// Moves into the folder child named `name` of `item`, making it when
// missing. `folders` holds the folders of each item made in this build.
std::shared_ptr<SourceListItem> folder(
    const std::shared_ptr<SourceListItem>& item, const QString& name,
    QHash<SourceListItem*, QHash<QString, std::shared_ptr<SourceListItem>>>& folders) {
  // Folders are keyed by the address of their parent, so "feature" below the local group and
  // "feature" below a remote stay two folders. An address cannot be reused during the build,
  // because this map and the caller's own pointers keep the parents alive.
  QHash<QString, std::shared_ptr<SourceListItem>>& children = folders[item.get()];
  if (const auto found = children.constFind(name); found != children.cend()) return *found;
  auto made = makeItem(nullptr, name, Kind::Case::branchPathComponent);
  item->attach(made);
  children.insert(name, made);
  return made;
}

// Components from `firstFolder` up to the last but one become folders, and the last one titles the
// branch item. With 0, "feature/ui/menu" gives the folders feature and ui with the item menu. With
// 1, "origin/feature/x" skips origin, since `start` is already that remote's item. A plain "main"
// makes no folder.
void placeBranch(const Branch& branch, std::shared_ptr<SourceListItem> start, qsizetype firstFolder,
                 QHash<SourceListItem*, QHash<QString, std::shared_ptr<SourceListItem>>>& folders) {
  const QStringList components = branch.name().split(QLatin1Char('/'));
  std::shared_ptr<SourceListItem> current = std::move(start);
  for (qsizetype i = firstFolder; i + 1 < components.size(); ++i)
    current = folder(current, components[i], folders);
  current->attach(makeItem(std::make_shared<Branch>(branch), components.constLast(), Kind::Case::branch));
}

}  // namespace

std::shared_ptr<ReferenceManager> ReferenceManager::make(
    const std::shared_ptr<RepositoryController>& repositoryController) {
  auto manager = std::make_shared<ReferenceManager>(repositoryController);
  manager->start();
  // This has to wait until the shared_ptr above owns the manager: startNotifier calls
  // shared_from_this, which throws while no shared_ptr does.
  manager->startNotifier();
  return manager;
}

// The bare root item gives callers a tree that is not null before the first state arrives.
ReferenceManager::ReferenceManager(const std::shared_ptr<RepositoryController>& repositoryController)
    : StateTracker(ReferenceManagerState::empty()),
      m_repositoryController(repositoryController),
      m_sourceListRoot(makeItem(nullptr, QString(), Kind::Case::root)) {}

void ReferenceManager::startNotifier() {
  // The subscription is stored in the manager itself, so a strong pointer in its handler would
  // form a cycle and the manager would never be freed.
  std::weak_ptr<ReferenceManager> weak = std::static_pointer_cast<ReferenceManager>(shared_from_this());
  // Equal states in a row are dropped before the hop to the main queue, so reading the references
  // again without finding a change causes neither a rebuild nor a refresh.
  m_notifier =
      publishers::receiveOnMain(publishers::removeDuplicates(statePublisher()))
          .subscribe([weak](const ReferenceManagerState&) {
            const std::shared_ptr<ReferenceManager> self = weak.lock();
            if (!self) return;
            // The tree is rebuilt before the refreshes go out, so that their observers find the
            // new one. The rebuild reads state() instead of the delivered value, which may be
            // older by the time this runs.
            self->rebuildSourceList();
            self->HasRepositoryController::refresh(RefreshTrigger::referencesChange,
                                                   RefreshContext::programmatic);
            self->HasRepositoryController::refresh(RefreshTrigger::headChange, RefreshContext::programmatic);
          });
}

// Takes the input from the status as it is now, without waiting for the publisher; none without a
// controller or status.
std::optional<ReferenceManagerInputState> ReferenceManager::currentInputState() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status()) return std::nullopt;
  return ReferenceManagerInputState(controller->status()->state());
}

platform::Publisher<ReferenceManagerInputState> ReferenceManager::createStatePublisher() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status()) return publishers::empty<ReferenceManagerInputState>();
  // Mapping comes before the filter so that repeats are judged on the input alone: a controller
  // change that leaves this input equal does not cause another read of the references.
  return publishers::removeDuplicates(publishers::map(
      controller->status()->statePublisher(),
      [](const RepositoryControllerState& state) { return ReferenceManagerInputState(state); }));
}

// Without a repository the context is empty, and createState answers none. The current state goes
// along as the previous one, from which computeState carries values over.
ReferenceManagerContext ReferenceManager::mainThreadContext() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->repository()) return {};
  return {controller->repository(), state(),
          controller->status() && controller->status()->includeSubmodules()};
}

std::optional<ReferenceManagerState> ReferenceManager::createState(const ReferenceManagerInputState& input,
                                                                   const ReferenceManagerContext& context) {
  if (!context.repository) return std::nullopt;
  // Passing false leaves the submodules to the next line, so they are read at most once. When they
  // are not wanted, the list of the previous state stays in place.
  ReferenceManagerState built = computeState(context.repository, input, context.previous, false);
  if (context.includeSubmodules) readSubmodules(*context.repository, built);
  return built;
}

// `state` arrives as the previous state and is overwritten field by field. What is not assigned
// carries over, such as an unchanged headBranch, or the submodules when they are not asked for.
ReferenceManagerState ReferenceManager::computeState(const std::shared_ptr<Repository>& repository,
                                                     const ReferenceManagerInputState& input,
                                                     ReferenceManagerState state, bool includeSubmodules) {
  const Repository& repo = *repository;
  state.remotes = input.remotes;
  state.isHEADDetached = input.isHEADDetached;
  state.isHEADUnborn = input.isHEADUnborn;
  state.detachedHEADDescription = input.isHEADDetached ? repo.detachedHEADDescription() : std::nullopt;

  // Without a HEAD reference the assignment below is skipped, and the previous commit would
  // survive if it were not cleared here.
  state.headCommit.reset();
  if (const std::optional<Reference> head = repo.withLock([&] { return repo.headReference(); }))
    state.headCommit = tryLibGit([&] { return repo.withLock([&] { return head->peelToCommit(); }); });

  // The branch is replaced only when its presence, name or upstream differs. Switching from main
  // to dev replaces it; a new commit on main does not, and shows in headCommit instead.
  const std::optional<Branch>& old = state.headBranch;
  const std::optional<Branch>& current = input.currentBranch;
  if (old.has_value() != current.has_value() ||
      (old && (old->name() != current->name() || upstreamsDiffer(*old, *current))))
    state.headBranch = current;

  const std::optional<QString> currentName = current ? std::optional<QString>(current->name()) : std::nullopt;
  state.localBranches =
      sortedBranches(input.localBranches, Branch::localPrefix(), input.defaultBranchName, currentName);
  // Read once for both commit maps and the tags, since every listing walks all references again.
  const ReferenceListing listing = readReferences(repository);
  state.commitToLocalBranches = commitMap(repo, state.localBranches, listing.branchCommits);

  state.remoteBranches =
      sortedBranches(input.remoteBranches, std::nullopt, input.defaultBranchName, currentName);
  state.remoteNames.clear();
  for (const Branch& branch : std::as_const(state.remoteBranches))
    if (const std::optional<QString> remoteName = branch.remoteName()) state.remoteNames.append(*remoteName);
  state.commitToRemoteBranches = commitMap(repo, state.remoteBranches, listing.branchCommits);

  // Sorting comes before the map is filled, so the tags of one commit keep this order in
  // commitToTags too.
  state.tags = Tag::sortedByName(listing.tags);
  // The map still holds the previous state's tags and the loop only appends, so without this each
  // unchanged tag would be listed twice after the next run.
  state.commitToTags.clear();
  // A tag that does not peel to a commit stays listed, outside the map.
  for (const Tag& tag : std::as_const(state.tags))
    if (const std::optional<Commit> commit = tryLibGit([&] { return tag.commit(); }))
      state.commitToTags[commit->oid()].append(tag);

  if (includeSubmodules) readSubmodules(repo, state);
  return state;
}

void ReferenceManager::readSubmodules(const Repository& repository, ReferenceManagerState& state) {
  QList<SubmoduleReference> submodules;
  // The lock is taken for the list and again for each name and path, which leaves it free in
  // between for other work on the repository.
  for (const Submodule& submodule : repository.withLock([&] { return repository.unlockedSubmodules(); })) {
    const QString name = repository.withLock([&] { return submodule.unlockedName(); });
    const QString path = repository.withLock([&] { return submodule.unlockedPath(); });
    submodules.append(SubmoduleReference{name, path, submodule});
  }
  // Sorted before the comparison, so that a different reading order alone does not count as a
  // change.
  sortSubmodules(submodules);
  if (submodules != state.submodules) state.submodules = std::move(submodules);
}

std::shared_ptr<SourceListItem> ReferenceManager::buildSourceList(const ReferenceManagerState& state,
                                                                  bool includeSubmodules) {
  QHash<SourceListItem*, QHash<QString, std::shared_ptr<SourceListItem>>> folders;

  std::shared_ptr<SourceListItem> detachedHead;
  if (state.isHEADDetached && !state.isHEADUnborn) {
    std::shared_ptr<const GitObjectProtocol> commit;
    if (state.headCommit) commit = std::make_shared<Commit>(*state.headCommit);
    detachedHead = makeItem(std::move(commit), state.detachedHEADDescription.value_or(QStringLiteral("???")),
                            Kind::Case::detachedHead);
  }

  auto localGroup = makeItem(nullptr, tr("Branches"), Kind::group(Kind::GroupType::localBranches));
  for (const Branch& branch : state.localBranches) placeBranch(branch, localGroup, 0, folders);

  auto remotesGroup = makeItem(nullptr, tr("Remotes"), Kind::group(Kind::GroupType::remotes));
  QHash<QString, std::shared_ptr<SourceListItem>> remoteItems;
  for (const std::shared_ptr<Remote>& remote : state.remotes) {
    const QString name = remote->name();
    auto item = makeItem(remote, name, Kind::Case::remote);
    remoteItems.insert(name, item);
    remotesGroup->attach(item);
  }
  // A branch whose first component names no remote of this tree (its
  // remote was removed) is left out: no group holds it.
  for (const Branch& branch : state.remoteBranches) {
    // For "origin/feature/x" the slash is at 6, and the first 6 characters, "origin", select the
    // remote's item. A name without a slash has no such part and is passed over.
    const qsizetype slash = branch.name().indexOf(QLatin1Char('/'));
    if (slash < 0) continue;
    const auto remote = remoteItems.constFind(branch.name().left(slash));
    if (remote == remoteItems.cend()) continue;
    placeBranch(branch, *remote, 1, folders);
  }

  auto tagsGroup = makeItem(nullptr, tr("Tags"), Kind::group(Kind::GroupType::tags));
  for (const Tag& tag : state.tags)
    tagsGroup->attach(makeItem(std::make_shared<Tag>(tag), tag.name(), Kind::Case::tag));

  std::shared_ptr<SourceListItem> submodulesGroup;
  // When submodules are included the group is attached even if it is empty, like the other groups;
  // otherwise the pointer stays null and the root gets no such child.
  if (includeSubmodules) {
    submodulesGroup = makeItem(nullptr, tr("Submodules"), Kind::group(Kind::GroupType::submodules));
    for (const SubmoduleReference& reference : state.submodules)
      submodulesGroup->attach(
          makeItem(std::make_shared<Submodule>(reference.submodule), reference.name, Kind::Case::submodule));
  }

  // Each build makes a new root and new items, so whoever still holds the previous root keeps a
  // complete tree.
  auto root = makeItem(nullptr, QString(), Kind::Case::root);
  root->attach(makeItem(nullptr, tr("Search"), Kind::Case::search));
  root->attach(makeItem(nullptr, tr("All Branches & Tags"), Kind::Case::everything));
  if (detachedHead) root->attach(detachedHead);
  root->attach(localGroup);
  root->attach(tagsGroup);
  root->attach(remotesGroup);
  if (submodulesGroup) root->attach(submodulesGroup);
  return root;
}

// Whether to include submodules is asked of the status now, not of the state. Once that is turned
// off, the next rebuild omits the group although the state may still list submodules.
void ReferenceManager::rebuildSourceList() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const bool includeSubmodules =
      controller && controller->status() && controller->status()->includeSubmodules();
  m_sourceListRoot = buildSourceList(state(), includeSubmodules);
}

// An id that no branch points to gives an empty list and adds nothing to the map; the two look-ups
// below work the same way.
QList<Branch> ReferenceManager::localBranches(const OID& pointingAt) const {
  return state().commitToLocalBranches.value(pointingAt);
}

QList<Branch> ReferenceManager::remoteBranches(const OID& pointingAt) const {
  return state().commitToRemoteBranches.value(pointingAt);
}

// The key is the commit a tag peels to, so an annotated tag is found by its commit's id and not by
// the id of the tag object.
QList<Tag> ReferenceManager::tags(const OID& pointingAt) const {
  return state().commitToTags.value(pointingAt);
}

}  // namespace vantry
