#include "GitKit/search/SearchManager.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/AddedFileFinder.h"
#include "GitKit/search/IndexDatabase.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "Utilities/Logging.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"

#include <cstdint>
#include <set>

namespace vantry {

namespace {

// Trees a pass keeps for the next commits; a long first pass would
// otherwise keep every tree it read until its end. A pass compares each
// commit with its first parent, which the walk mostly gives next, so the
// trees of the last few commits are all it reads again. The entries bound
// it: a large project's folder trees hold thousands of them each.
constexpr size_t kTreeCacheCountLimit = 4096;
constexpr std::uint64_t kTreeCacheEntryLimit = 65536;

std::shared_ptr<AddedFileFinder> makeAddedFileFinder(const std::shared_ptr<Repository>& repository) {
  if (!repository) return nullptr;
  auto cache = std::make_shared<TreeCache>(repository);
  cache->setCountLimit(kTreeCacheCountLimit);
  cache->setTotalCostLimit(kTreeCacheEntryLimit);
  return std::make_shared<AddedFileFinder>(repository, std::move(cache));
}

}  // namespace

std::shared_ptr<SearchManager> SearchManager::make(const std::shared_ptr<RepositoryController>& controller) {
  return make(controller, Options());
}

std::shared_ptr<SearchManager> SearchManager::make(const std::shared_ptr<RepositoryController>& controller,
                                                   Options options) {
  if (!controller || !controller->repository()) return nullptr;
  std::shared_ptr<SearchManager> manager(new SearchManager(controller, std::move(options)));
  // An empty state (which also stands for a missing, unreadable, damaged
  // or foreign one) means nothing indexed can be trusted.
  if (manager->loadStoredState() == IndexState()) manager->deleteIndexFolder();
  manager->openIndexes();
  if (manager->m_messageIndex && manager->m_fileIndex)
    manager->m_indexer = SearchIndexer::make(manager, manager->m_options.writeState,
                                             makeAddedFileFinder(manager->repository()));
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

std::shared_ptr<RevWalk> SearchManager::revWalk() {
  if (m_revWalkTried) return m_revWalk;
  m_revWalkTried = true;
  std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return nullptr;
  try {
    m_revWalk = std::make_shared<RevWalk>(repository);
  } catch (const std::exception& error) {
    // Stays empty for the manager's life, as without a repository: nothing
    // is indexed, and searches find commits by revision only.
    logError(nullptr, "commit search cannot walk %@, so nothing of it is indexed: %{public}@",
             m_repositoryURL.toLocalFile(), error.what());
  }
  return m_revWalk;
}

std::optional<QString> SearchManager::indexStateURL() const {
  if (!repository()) return std::nullopt;
  const std::optional<QString> folder = indexFolder(m_repositoryURL);
  if (!folder) return std::nullopt;
  return indexStatePath(*folder);
}

IndexState SearchManager::loadStoredState() {
  const std::optional<QString> folder = indexFolder(m_repositoryURL);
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

void SearchManager::openIndexes() {
  m_messageIndex = SearchIndex::make(m_repositoryURL, SearchCategory::message);
  // Both live in one file: one that cannot be used for messages is not
  // tried, nor logged, once more.
  m_fileIndex = m_messageIndex ? SearchIndex::make(m_repositoryURL, SearchCategory::file) : nullptr;
}

void SearchManager::dropIndexes() {
  m_messageIndex.reset();
  m_fileIndex.reset();
  // Fetchers and a running pass may still hold the indexes: their handle is
  // closed for them, and they find nothing from now on.
  if (const std::optional<QString> folder = indexFolder(m_repositoryURL))
    IndexDatabase::close(indexDatabasePath(*folder));
}

void SearchManager::deleteIndexFolder() {
  const std::optional<QString> folder = indexFolder(m_repositoryURL);
  if (!folder) return;
  // No handle may stay open on a file that is deleted under it.
  IndexDatabase::close(indexDatabasePath(*folder));
  removeIndexFolder(*folder);
}

std::shared_ptr<Searcher> SearchManager::makeSearcher() const {
  std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return nullptr;
  if (m_searchOff || (!m_messageIndex && !m_fileIndex && !indexFolder(m_repositoryURL)))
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
  m_rebuildPending = false;
  deleteIndexFolder();
  openIndexes();
  if (!m_messageIndex || !m_fileIndex || !repository()) return;
  for (const std::shared_ptr<SearcherOwner>& owner : liveOwners()) {
    owner->setSearcher(makeSearcher());
    if (const std::shared_ptr<Searcher>& searcher = owner->searcher()) searcher->search(owner->query(), true);
  }
  m_indexer = SearchIndexer::make(weak_from_this(), m_options.writeState, makeAddedFileFinder(repository()));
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
  // A walker of its own: the indexer's may be walking at the same time.
  platform::runOnPool(
      platform::CancellationToken(), [repository, index = m_messageIndex, candidates]() mutable {
        try {
          auto walk = std::make_shared<RevWalk>(repository);
          std::shared_ptr<CommitSequence> sequence = CommitSequence::make(walk);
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
