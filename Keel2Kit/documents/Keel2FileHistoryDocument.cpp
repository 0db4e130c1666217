/*
 * Keeps a commit list filtered to one file and decides whether its window shows commits or the
 * working copy. setUp() stores the file's filter before the base class sets up, then subscribes to
 * selection changes and to renamed paths; makeWindowControllers() wires the window's parts and the
 * listeners that drive them. m_sourceItem holds the search in use, and storing a new one is
 * followed by a reload of the list. Renames are appended to that search's filter, while
 * m_fileFilter remembers weakly the last filter made here, so that a replacement can inherit its
 * names.
 */
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Localized.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <utility>

namespace vantry {

namespace {

// False for an empty selection and for two or more changesets, whatever they are; a single commit
// or stash is false too.
bool isOneWorkingCopyChangeset(const std::vector<Changeset>& changesets) {
  return changesets.size() == 1 && !changesets.front().isCommitOrStash();
}

// Null for no item, for an item that is no search and for a search without a filter. The pointer
// is borrowed from the item's shared filter, so a caller that passes a temporary copy relies on
// m_sourceItem still holding that filter.
const CommitFilter* filterOf(const std::optional<SelectedSourceItem>& item) {
  if (!item) return nullptr;
  const auto* search = std::get_if<SelectedSourceItem::Search>(&item->value());
  return search ? search->filter.get() : nullptr;
}

}  // namespace

Keel2FileHistoryDocument::Keel2FileHistoryDocument() = default;

Keel2FileHistoryDocument::~Keel2FileHistoryDocument() {
  // The listeners hold the document weakly, but the throttle's timer must
  // stop on this thread.
  m_changesetListener.reset();
  m_infoTabUpdater.reset();
  m_diffContextListener.reset();
  m_filterObserver.reset();
}

std::optional<QUrl> Keel2FileHistoryDocument::resolvedRepositoryURL(const std::optional<QUrl>& url) const {
  if (!url) return std::nullopt;
  // absoluteFilePath() makes the path absolute without resolving links: a followed file that is a
  // link is handed on as that link.
  return enclosingRepositoryURL(QUrl::fromLocalFile(QFileInfo(url->toLocalFile()).absoluteFilePath()));
}

// For /w/repo/src/a.cpp in the repository /w/repo the list is {"src/a.cpp"}. Outside a repository
// the one empty entry keeps the list distinct from the empty list of a document without a file.
QStringList Keel2FileHistoryDocument::fileRelativePaths() const {
  const QUrl file = fileUrl();
  if (file.isEmpty()) return {};
  const std::optional<QUrl> repository = enclosingRepositoryURL(file);
  if (!repository) return {QString()};
  return {pathRelativeTo(file, *repository)};
}

// Asks for the controller without making one, so the answer is null until something else has made
// it, and callers have to handle that.
std::shared_ptr<Repository> Keel2FileHistoryDocument::repository() const {
  const std::shared_ptr<RepositoryController> controller = repositoryControllerIfMade();
  return controller ? controller->repository() : nullptr;
}

SelectedSourceItem Keel2FileHistoryDocument::fileFilter(Source source) const {
  // Made directly: a filter without paths is what a document without a file
  // follows.
  return SelectedSourceItem(
      SelectedSourceItem::Search{std::make_shared<CommitFilter>(std::move(source), fileRelativePaths())});
}

QStringList Keel2FileHistoryDocument::filePaths() const {
  if (const CommitFilter* filter = filterOf(m_sourceItem.value())) return filter->paths();
  return fileRelativePaths();
}

void Keel2FileHistoryDocument::setUp() {
  setDiffContext(DiffContext::commit);
  // Stored as it is: the filter is already the file's. Before the commit
  // list is made, so that its first walk is the file's.
  SelectedSourceItem item = fileFilter(Source::allBranchesAndTags());
  // Remembered from the start, so that carryRenamedPaths() recognises this first filter when the
  // source item is replaced.
  m_fileFilter = std::get<SelectedSourceItem::Search>(item.value()).filter;
  m_sourceItem.send(std::move(item));
  Keel2BaseRepoDocument::setUp();
  reloadCommitList(false);
  postSearchProgressDidChange();

  // The subscriptions are members of the document, so a strong capture would form a cycle and keep
  // it alive. weak_from_this() also needs a shared owner, which is why this cannot run from the
  // constructor.
  const std::weak_ptr<Document> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<Keel2FileHistoryDocument>(weak.lock()); };
  // The throttle may deliver a first value while it is being published;
  // the tab is chosen a turn later, once the mode follows the selection.
  m_changesetListener = publishers::throttle(selectedChangesetsPublisher(), kChangesetThrottle)
                            .subscribe([self](const std::vector<Changeset>&) {
                              platform::DispatchQueue::main().async([self] {
                                if (const auto document = self(); document && document->m_windowParts)
                                  document->m_windowParts->selectContentTab();
                              });
                            });

  const std::shared_ptr<Repository> filtered = repository();
  m_filterObserver = platform::NotificationCenter::defaultCenter().addObserver(
      CommitFilter::filterDidFindRenamedFilesNotification(), filtered.get(),
      [self](const platform::Notification& notification) {
        const QVariant paths = notification.userInfo.value(QStringLiteral("newPaths"));
        // A notification without a list of names under "newPaths" is ignored.
        if (!paths.canConvert<QStringList>()) return;
        if (const auto document = self()) document->appendRenamedPaths(paths.toStringList());
      });

  if (const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager()) {
    platform::DispatchQueue::main().async([held = std::weak_ptr<LocalChangesDiffManager>(manager)] {
      if (const std::shared_ptr<LocalChangesDiffManager> strong = held.lock()) strong->scheduleRequest();
    });
  }
}

void Keel2FileHistoryDocument::appendRenamedPaths(const QStringList& paths) {
  // A copy: the stored value is handed out by value.
  const std::optional<SelectedSourceItem> item = m_sourceItem.value();
  // Points into the local copy above, so that copy has to outlive the pointer.
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  if (!search || !search->filter) return;
  // The filter extends its own list before it announces the names: each
  // name is followed once, whoever added it first.
  const QStringList present = search->filter->paths();
  QStringList missing;
  // With {"b.cpp"} present and {"a.cpp", "b.cpp", "a.cpp"} announced, "a.cpp" alone is appended,
  // and once.
  for (const QString& path : paths)
    if (!present.contains(path) && !missing.contains(path)) missing.append(path);
  // The copied item shares its filter with the stored one, so this extends the filter in use; no
  // new item is sent and no reload is asked for here.
  if (!missing.isEmpty()) search->filter->appendPaths(missing);
}

// A search is stored as given and leaves m_fileFilter alone. The other two cases build a new file
// filter, which has to pass through carryRenamedPaths() before it is stored, or the names found so
// far would be lost to the window.
void Keel2FileHistoryDocument::setSelectedSourceItem(std::optional<SelectedSourceItem> item) {
  if (!item) {
    item = fileFilter(Source::allBranchesAndTags());
    carryRenamedPaths(*item);
  } else if (!item->isSearch()) {
    // Turning an item into a source takes the repository; without one the item is stored as it
    // came.
    if (const std::shared_ptr<Repository> held = repository()) {
      item = fileFilter(item->source(held, includeTrackedBranchInSource()));
      carryRenamedPaths(*item);
    }
  }
  storeSourceItem(std::move(item));
}

void Keel2FileHistoryDocument::carryRenamedPaths(SelectedSourceItem& item) {
  const auto* search = std::get_if<SelectedSourceItem::Search>(&item.value());
  if (!search || !search->filter) return;
  // The new filter takes its place in m_fileFilter even when nothing is carried over, so the next
  // call compares against it. The old one may already be gone, in which case `made` is null.
  const std::shared_ptr<CommitFilter> made = std::exchange(m_fileFilter, search->filter).lock();
  // The list keeps walking the file filter in use for a new one over the
  // same source (equal to it as it was first set), so the names that walk
  // found before stay the ones this window follows: they are not announced
  // again.
  if (!made || made.get() != filterOf(m_sourceItem.value()) || !(made->source() == search->filter->source()))
    return;
  // If the walk over all branches has grown the list to {"b.cpp", "a.cpp"}, a new filter over all
  // branches starts as {"b.cpp"} and gets both names here. A filter over a single branch has
  // another source, returned above, and keeps {"b.cpp"}.
  search->filter->setPaths(made->paths());
}

void Keel2FileHistoryDocument::storeSourceItem(std::optional<SelectedSourceItem> item) {
  // Sent before the reload, so that the reload works from the new item.
  m_sourceItem.send(std::move(item));
  reloadCommitList(false);
  postSearchProgressDidChange();
}

std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>>
Keel2FileHistoryDocument::localChangesResultPublisher() const {
  const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager();
  if (!manager) return std::nullopt;
  // Each result is copied into a shared object of its own, so a subscriber can keep it for as long
  // as it likes.
  return publishers::map(manager->resultPublisher(), [](const LocalChangesDiffResult& result) {
    return std::shared_ptr<const DiffResult>(std::make_shared<LocalChangesDiffResult>(result));
  });
}

// For one working-copy changeset `done` runs before this returns, with an empty list if there is
// no manager or no result yet. Other selections, an empty one included, are left to the base
// class, which takes over `done`.
void Keel2FileHistoryDocument::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  const std::optional<Changeset> first = firstChangeset();
  if (selectedChangesets().size() != 1 || !first || first->isCommitOrStash()) {
    Keel2BaseRepoDocument::loadSelectedDeltas(std::move(done));
    return;
  }
  std::vector<DeltaLite> deltas;
  if (const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager())
    if (const LocalChangesDiffManager::Result result = manager->result())
      for (const Delta& delta : result->diff()) deltas.push_back(delta.lite());
  done(std::move(deltas));
}

void Keel2FileHistoryDocument::makeWindowControllers() {
  setDiffContext(DiffContext::commit);
  Keel2BaseRepoDocument::makeWindowControllers();

  RepositoryWindow* window = repositoryWindow();
  const FileHistoryWindowParts::Finder& finder = FileHistoryWindowParts::finder();
  m_windowParts = window && finder ? finder(*window) : nullptr;
  if (m_windowParts)
    m_windowParts->setSubtitle(platform::ui::L("file-history.window.subtitle", "File History"));

  m_commitListHeader.setDocument(std::static_pointer_cast<Keel2FileHistoryDocument>(shared_from_this()));
  CommitListViewController* list = m_windowParts ? m_windowParts->commitListViewController() : nullptr;
  m_commitListHeader.setCommitListViewController(list);
  if (list) list->setHeaderDelegate(&m_commitListHeader);
  if (m_windowParts) m_windowParts->installMainTabDelegate();

  const std::weak_ptr<Document> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<Keel2FileHistoryDocument>(weak.lock()); };
  // Dropped first, so that a repeated call without a manager does not leave the old subscription
  // running.
  m_infoTabUpdater.reset();
  if (const std::shared_ptr<LocalChangesDiffManager> manager = localChangesDiffManager()) {
    // A missing result counts as an empty list, so the step from no result to a result without
    // changes is a duplicate and goes no further. A change of the diff context still gets through,
    // with the latest deltas.
    const auto deltas = publishers::removeDuplicates(
        publishers::map(manager->allResultsPublisher(), [](const LocalChangesDiffManager::Result& result) {
          return result ? result->diff() : std::vector<Delta>();
        }));
    m_infoTabUpdater = publishers::combineLatest(deltas, diffContextPublisher())
                           .subscribe([self](const std::pair<std::vector<Delta>, DiffContext>& inputs) {
                             platform::DispatchQueue::main().async([self, inputs] {
                               if (const auto document = self())
                                 document->updateInfoTab(inputs.first, inputs.second);
                             });
                           });
  }

  m_diffContextListener =
      selectedChangesetsPublisher().subscribe([self](const std::vector<Changeset>& changesets) {
        // What the window shows changes on the main thread only.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
          // Done at once on the main thread, so that the tab choice queued by the listener in
          // setUp() finds the new mode in place.
          if (const auto document = self()) document->switchMode(changesets);
          return;
        }
        platform::DispatchQueue::main().async([self, changesets] {
          if (const auto document = self()) document->switchMode(changesets);
        });
      });
}

void Keel2FileHistoryDocument::switchMode(const std::vector<Changeset>& changesets) {
  const bool workingCopy = isOneWorkingCopyChangeset(changesets);
  setShowingLocalChanges(workingCopy);
  setDiffContext(workingCopy ? DiffContext::workspace : DiffContext::commit);
}

void Keel2FileHistoryDocument::updateInfoTab(const std::vector<Delta>& deltas, DiffContext context) {
  if (!m_windowParts) return;
  // The deltas are the whole working copy's, not only the file's.
  if (!m_windowParts->showInfoTab(context == DiffContext::workspace && deltas.empty())) return;
  // Reached only when showInfoTab() answered true; in commit mode no inspector update is posted.
  if (context == DiffContext::workspace)
    platform::NotificationCenter::defaultCenter().post(
        changesetNotifications::kDocumentNeedsCommitInspectorUpdate, notificationObject());
}

}  // namespace vantry
