#include "GitKit/search/SearchManager.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/IndexDatabase.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "Utilities/Logging.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace vantry {

std::shared_ptr<SearchManager> SearchManager::make(const std::shared_ptr<RepositoryController>& controller) {
  return make(controller, Options());
}

std::shared_ptr<SearchManager> SearchManager::make(const std::shared_ptr<RepositoryController>& controller,
                                                   Options options) {
  if (!controller || !controller->repository()) return nullptr;
  std::shared_ptr<SearchManager> manager(new SearchManager(controller, std::move(options)));
  manager->startOpening();
  return manager;
}

SearchManager::SearchManager(const std::shared_ptr<RepositoryController>& controller, Options options)
    : m_controller(controller),
      m_options(std::move(options)),
      m_repositoryURL(controller->repository()->url()),
      m_holdsIndexing(m_options.holdsIndexing) {}

SearchManager::~SearchManager() = default;

void SearchManager::releaseIndexing() {
  if (!m_holdsIndexing) return;
  m_holdsIndexing = false;
  if (m_indexer) m_indexer->refreshIndex();
}

std::optional<QString> SearchManager::indexStateURL() const {
  if (!repository()) return std::nullopt;
  const std::optional<QString> folder = indexFolder(m_repositoryURL);
  if (!folder) return std::nullopt;
  return indexStatePath(*folder);
}

namespace {

// Opens of stored indexes run one at a time: two windows of one repository
// opened at once would otherwise set aside and delete each other's files.
std::mutex s_openingMutex;

// The managers of this process that hold each index file open (the
// windows of one repository share its connection), until the last of them
// lets it go or it is deleted. A second manager of the repository opens
// while the first has saved no state yet, which reads as an untrusted
// index, and a manager rebuilds beside another: one a live manager holds
// is in use, and is never closed or deleted under it. Work that a manager
// gone left running holds nothing here.
std::mutex s_heldMutex;
std::map<QString, std::vector<std::weak_ptr<SearchManager>>>& heldDatabases() {
  // Never destroyed: opens on the pool may outlive main().
  static auto* const databases = new std::map<QString, std::vector<std::weak_ptr<SearchManager>>>;
  return *databases;
}

bool isHeldOpen(const QString& databasePath) {
  const std::lock_guard lock(s_heldMutex);
  const auto held = heldDatabases().find(databasePath);
  return held != heldDatabases().end() &&
         std::any_of(held->second.cbegin(), held->second.cend(),
                     [](const std::weak_ptr<SearchManager>& holder) { return !holder.expired(); });
}

void closeDatabase(const QString& databasePath) {
  const std::lock_guard lock(s_heldMutex);
  heldDatabases().erase(databasePath);
  IndexDatabase::closeBeforeDeletion(databasePath);
}

}  // namespace

void SearchManager::startOpening() {
  // Without a caches folder there is nothing to open: owners find commits by
  // revision.
  if (!indexFolder(m_repositoryURL)) return;
  m_opening = true;
  openOnPool(false);
}

void SearchManager::openOnPool(bool rebuilds) {
  platform::runOnPool(
      platform::CancellationToken(), [weak = weak_from_this(), url = m_repositoryURL, rebuilds] {
        Indexes indexes;
        {
          std::lock_guard lock(s_openingMutex);
          // The opens of a manager gone and of its successor may take their
          // turns in either order: one that came after would take the
          // successor's fresh index, whose state is not saved yet, for an
          // untrusted one and delete it under it.
          if (weak.expired()) return;
          // An empty state (which also stands for a missing, unreadable,
          // damaged or foreign one) means nothing indexed can be trusted. An
          // index another live manager holds is taken up as it is, by a rebuild
          // too: the other searches and indexes through it.
          const std::optional<QString> folder = indexFolder(url);
          if ((rebuilds || loadStoredState(url) == IndexState()) &&
              !(folder && isHeldOpen(indexDatabasePath(*folder))))
            deleteIndexFolder(url);
          indexes = openIndexes(url, weak);
        }
        platform::DispatchQueue::main().async([weak, rebuilds, indexes = std::move(indexes)]() mutable {
          auto manager = weak.lock();
          if (!manager) return;
          if (rebuilds)
            manager->indexesRecreated(std::move(indexes));
          else
            manager->indexesOpened(std::move(indexes));
        });
      });
}

void SearchManager::indexesOpened(Indexes indexes) {
  m_opening = false;
  // A rebuild asked for meanwhile throws them away; one that has waited its
  // delay starts now.
  if (m_rebuildPending) {
    releaseIndex();
    if (std::exchange(m_recreatesOnceOpened, false)) recreate();
    return;
  }
  if (!repository()) return;
  m_messageIndex = std::move(indexes.message);
  m_fileIndex = std::move(indexes.file);
  // What was typed meanwhile was looked up as a revision only: it is
  // searched again through the indexes.
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    const QString query = owner->searcher() ? owner->searcher()->query() : owner->query();
    owner->setSearcher(makeSearcher());
    if (const std::shared_ptr<Searcher>& searcher = owner->searcher()) searcher->search(query, true);
  }
  if (m_messageIndex && m_fileIndex)
    m_indexer = SearchIndexer::make(weak_from_this(), m_options.writeState, true);
}

IndexState SearchManager::loadStoredState(const QUrl& repositoryURL) {
  const std::optional<QString> folder = indexFolder(repositoryURL);
  // A link in the folder's place is never entered: it goes with the index.
  if (!folder || !isRealFolder(*folder)) return {};
  const QString path = indexStatePath(*folder);
  const IndexStateReading reading = readIndexState(path);
  if (reading.unusableBecause) {
    if (setAsideIndexState(*folder))
      logError(nullptr, "the search index state %@ was set aside: %{public}@", path,
               *reading.unusableBecause);
    else
      logError(nullptr, "the search index state %@ cannot be used or set aside: %{public}@", path,
               *reading.unusableBecause);
  }
  return reading.state;
}

SearchManager::Indexes SearchManager::openIndexes(const QUrl& repositoryURL,
                                                  const std::weak_ptr<SearchManager>& holder) {
  Indexes indexes;
  // With the connection noted in one step, so that a close beside it
  // leaves no closed connection standing for an open one.
  const std::lock_guard lock(s_heldMutex);
  indexes.message = SearchIndex::make(repositoryURL, SearchCategory::message);
  // Both live in one file: one that cannot be used for messages is not
  // tried, nor logged, once more.
  if (indexes.message) {
    indexes.file = SearchIndex::make(repositoryURL, SearchCategory::file);
    std::vector<std::weak_ptr<SearchManager>>& holders = heldDatabases()[indexes.message->database()->path()];
    std::erase_if(holders, [](const std::weak_ptr<SearchManager>& held) { return held.expired(); });
    holders.push_back(holder);
  }
  return indexes;
}

void SearchManager::dropIndexes() {
  m_messageIndex.reset();
  m_fileIndex.reset();
  releaseIndex();
}

void SearchManager::releaseIndex() {
  const std::optional<QString> folder = indexFolder(m_repositoryURL);
  if (!folder) return;
  const QString path = indexDatabasePath(*folder);
  const std::weak_ptr<SearchManager> self = weak_from_this();
  const std::lock_guard lock(s_heldMutex);
  if (const auto held = heldDatabases().find(path); held != heldDatabases().end()) {
    std::erase_if(held->second, [&](const std::weak_ptr<SearchManager>& holder) {
      return holder.expired() || (!holder.owner_before(self) && !self.owner_before(holder));
    });
    // Another window of the repository searches and indexes through it.
    if (!held->second.empty()) return;
    heldDatabases().erase(held);
  }
  // Fetchers and a running pass may still hold the indexes: their handle is
  // closed for them, and they find nothing from now on.
  IndexDatabase::close(path);
}

void SearchManager::deleteIndexFolder(const QUrl& repositoryURL) {
  const std::optional<QString> folder = indexFolder(repositoryURL);
  if (!folder) return;
  // No handle may stay open on a file that is deleted under it.
  closeDatabase(indexDatabasePath(*folder));
  removeIndexFolder(*folder);
}

std::shared_ptr<Searcher> SearchManager::makeSearcher() const {
  std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return nullptr;
  // While the indexes open the revision answers; the owner gets a searcher
  // of the indexes once they are open.
  if (m_searchOff || m_opening || (!m_messageIndex && !m_fileIndex && !indexFolder(m_repositoryURL)))
    return Searcher::makeRevisionLookupOnly(std::move(repository));
  return Searcher::make(m_messageIndex, m_fileIndex, std::move(repository));
}

std::vector<std::shared_ptr<SearcherOwner>> SearchManager::liveOwners() {
  std::vector<std::shared_ptr<SearcherOwner>> owners;
  std::erase_if(m_searchers, [&](const std::weak_ptr<SearcherOwner>& weak) {
    std::shared_ptr<SearcherOwner> owner = weak.lock();
    if (!owner) return true;
    owners.push_back(std::move(owner));
    return false;
  });
  return owners;
}

std::shared_ptr<SearchResultsPublisher> SearchManager::makeSearcherOwner() {
  if (m_rebuildPending) return nullptr;
  std::shared_ptr<Searcher> searcher = makeSearcher();
  if (!searcher) return nullptr;
  auto owner = std::make_shared<SearcherOwner>();
  owner->setSearcher(std::move(searcher));
  m_searchers.push_back(owner);
  return owner;
}

void SearchManager::refreshSearches() {
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    // The text the user searches for now, forced through the fetchers.
    if (const std::shared_ptr<Searcher>& searcher = owner->searcher())
      searcher->search(searcher->query(), true);
  }
}

void SearchManager::indexStateSaved() { m_failedSaves = 0; }

void SearchManager::indexStateSaveFailed() {
  // The pass that failed may fail once more before its indexer is gone.
  if (m_rebuildPending || m_searchOff) return;
  ++m_failedSaves;
  if (m_failedSaves > m_options.maxRebuilds) {
    turnSearchOff();
    return;
  }
  rebuildIndex();
}

void SearchManager::rebuildIndex() {
  if (m_rebuildPending || m_searchOff) return;
  if (!repository() || !indexFolder(m_repositoryURL)) return;
  m_indexer.reset();
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    owner->setQuery(owner->searcher() ? owner->searcher()->query() : QString());
    owner->setSearcher(nullptr);
  }
  dropIndexes();
  m_rebuildPending = true;
  const int doublings = std::clamp(m_failedSaves - 1, 0, 16);
  const std::chrono::milliseconds delay = m_options.rebuildDelay * (1 << doublings);
  platform::DispatchQueue::main().asyncAfter(delay, [weak = weak_from_this()] {
    if (auto manager = weak.lock()) manager->recreate();
  });
}

void SearchManager::recreate() {
  // No open runs beside the deletion: the one running now comes first.
  if (m_opening) {
    m_recreatesOnceOpened = true;
    return;
  }
  openOnPool(true);
}

void SearchManager::indexesRecreated(Indexes indexes) {
  m_rebuildPending = false;
  m_messageIndex = std::move(indexes.message);
  m_fileIndex = std::move(indexes.file);
  if (!m_messageIndex || !m_fileIndex || !repository()) return;
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    owner->setSearcher(makeSearcher());
    if (const std::shared_ptr<Searcher>& searcher = owner->searcher()) searcher->search(owner->query(), true);
  }
  m_indexer = SearchIndexer::make(weak_from_this(), m_options.writeState, true);
}

void SearchManager::turnSearchOff() {
  m_searchOff = true;
  m_indexer.reset();
  dropIndexes();
  logError(nullptr, "commit search is turned off for %@: its index state could not be saved %d times",
           m_repositoryURL.toLocalFile(), m_failedSaves);
  // Owners keep their text and go on finding commits by revision.
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    const QString query = owner->searcher() ? owner->searcher()->query() : owner->query();
    owner->setSearcher(makeSearcher());
    if (const std::shared_ptr<Searcher>& searcher = owner->searcher()) searcher->search(query, true);
  }
  m_notices.send(platform::ui::L(
      "search.turned-off",
      "Search by message is turned off for this repository because its search index could not be "
      "saved."));
}

void SearchManager::removeUnreachableCommits(const std::vector<Commit>& commits) {
  std::shared_ptr<Repository> repository = this->repository();
  if (!repository || !m_messageIndex || commits.empty()) return;
  std::set<OID> candidates;
  for (const Commit& commit : commits) candidates.insert(commit.oid());
  // A repository and walker of their own: the indexer's may be walking at
  // the same time, and a commit that is gone walks the whole history, whose
  // commits would otherwise stay in the shared repository's object cache.
  platform::runOnPool(platform::CancellationToken(), [url = repository->url(),
                                                      readsCommitGraph = repository->readsCommitGraph(),
                                                      index = m_messageIndex, candidates]() mutable {
    try {
      std::shared_ptr<Repository> own = Repository::make(url, false, readsCommitGraph);
      if (!own) return;
      std::shared_ptr<CommitSequence> sequence = CommitSequence::make(std::make_shared<RevWalk>(own));
      if (!sequence) return;
      while (!candidates.empty()) {
        std::optional<Commit> commit = sequence->nextWhere([&](const OID& oid) {
          candidates.erase(oid);
          return false;
        });
        if (!commit) break;
      }
    } catch (const std::exception& error) {
      // Nothing goes: each candidate may still be reachable.
      logError(nullptr, "commit search kept commits it could not check: %{public}@", error.what());
      return;
    }
    for (const OID& oid : candidates) index->removeDocument(searchDocumentURL(oid));
  });
}

}  // namespace vantry
