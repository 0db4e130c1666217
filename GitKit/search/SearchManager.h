#pragma once

#include "GitCore/repository/HasRepositoryController.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "platform/Published.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Commit;
class Repository;
class SearchIndex;
class Searcher;
class SearcherOwner;
class SearchResultsPublisher;

// The one owner of commit search for one open repository: it keeps or
// discards the stored index at creation, owns the message and file indexes
// and the indexer, hands out searcher owners (kept weakly) and re-runs
// their searches when the indexer has added commits. When the indexer
// cannot save its state the index is rebuilt after a delay that doubles each
// time; after a few failed tries in a row search by index is turned off for
// the repository, with one log line and one notice. Without a caches folder,
// or with search turned off, owners still find commits by revision.
// Deleting the index deletes only the files the index writes, never through
// a link (SearchIndexLocation.h). The stored index is kept or discarded, and
// opened, on the shared pool, so that a window's first paint never waits for
// the file: until it is open there is no indexer, and owners find commits
// by revision, their text searched again through the index once it is open.
// A rebuild deletes and opens it there too, under the lock the opens take.
// Two windows of one repository share its index: one that another live
// manager holds open is never closed or deleted under it, and a rebuild
// beside it takes it up as it is.
//
// Main thread only.
class SearchManager final : public SearchIndexerHost,
                            public HasRepositoryController,
                            public std::enable_shared_from_this<SearchManager> {
 public:
  struct Options {
    // Before the first rebuild; each rebuild after a failed save waits twice
    // as long as the one before.
    std::chrono::milliseconds rebuildDelay{5000};
    // Rebuilds after failed saves in a row before search is turned off.
    int maxRebuilds = 3;
    SearchIndexer::StateWriter writeState = writeIndexState;
    // The indexer starts no pass until releaseIndexing().
    bool holdsIndexing = false;
  };

  // Null when the controller holds no repository.
  static std::shared_ptr<SearchManager> make(const std::shared_ptr<RepositoryController>& controller);
  static std::shared_ptr<SearchManager> make(const std::shared_ptr<RepositoryController>& controller,
                                             Options options);
  ~SearchManager() override;
  SearchManager(const SearchManager&) = delete;
  SearchManager& operator=(const SearchManager&) = delete;

  std::shared_ptr<RepositoryController> repositoryController() const override { return m_controller.lock(); }
  std::shared_ptr<Repository> indexedRepository() const override { return repository(); }
  std::shared_ptr<SearchIndex> messageIndex() const override { return m_messageIndex; }
  std::shared_ptr<SearchIndex> fileIndex() const override { return m_fileIndex; }
  std::optional<QString> indexStateURL() const override;
  bool holdsPasses() const override { return m_holdsIndexing; }
  // Lets the indexer run its passes, starting one now, when it was made
  // holding them; nothing otherwise.
  void releaseIndexing();
  void refreshSearches() override;
  void indexStateSaved() override;
  void indexStateSaveFailed() override;

  // A new search for a client, which holds it; null while a rebuild is
  // pending or the controller has lost its repository.
  std::shared_ptr<SearchResultsPublisher> makeSearcherOwner();
  // Throws the index away and builds it again after the current delay; one
  // that another live manager holds open is taken up again as it is.
  void rebuildIndex();
  // Removes from the message index those of `commits` that no reference
  // reaches any more; the work runs on the shared pool.
  void removeUnreachableCommits(const std::vector<Commit>& commits);

  const std::shared_ptr<SearchIndexer>& indexer() const { return m_indexer; }
  bool isRebuildPending() const { return m_rebuildPending; }
  // From creation until the stored index is open or found unusable.
  bool isOpening() const { return m_opening; }
  bool isSearchOff() const { return m_searchOff; }
  // The text for the user when search is turned off, sent once.
  platform::Publisher<QString> notices() const { return m_notices.publisher(); }

 private:
  struct Indexes {
    std::shared_ptr<SearchIndex> message;
    std::shared_ptr<SearchIndex> file;
  };

  SearchManager(const std::shared_ptr<RepositoryController>& controller, Options options);
  void startOpening();
  // On the pool, one at a time with the other opens: deletes the index when
  // it `rebuilds` or nothing indexed can be trusted, unless another live
  // manager holds it, and opens it for this manager.
  void openOnPool(bool rebuilds);
  void indexesOpened(Indexes indexes);
  void indexesRecreated(Indexes indexes);
  // The stored state, read as the repository opens; a state file that
  // cannot be read safely is set aside, with a log line.
  static IndexState loadStoredState(const QUrl& repositoryURL);
  // Opened for `holder`, whose index is not deleted as untrusted while it
  // lives and holds it.
  static Indexes openIndexes(const QUrl& repositoryURL, const std::weak_ptr<SearchManager>& holder);
  void dropIndexes();
  // This manager no longer holds the index; the last live holder closes it.
  void releaseIndex();
  static void deleteIndexFolder(const QUrl& repositoryURL);
  void recreate();
  void turnSearchOff();
  std::shared_ptr<Searcher> makeSearcher() const;
  std::vector<std::shared_ptr<SearcherOwner>> liveOwners();

  std::weak_ptr<RepositoryController> m_controller;
  const Options m_options;
  QUrl m_repositoryURL;
  std::shared_ptr<SearchIndexer> m_indexer;
  std::shared_ptr<SearchIndex> m_messageIndex;
  std::shared_ptr<SearchIndex> m_fileIndex;
  std::vector<std::weak_ptr<SearcherOwner>> m_searchers;
  bool m_holdsIndexing = false;
  bool m_rebuildPending = false;
  bool m_opening = false;
  // A rebuild's delay ended while the first open still ran.
  bool m_recreatesOnceOpened = false;
  bool m_searchOff = false;
  int m_failedSaves = 0;
  platform::Signal<QString> m_notices;
};

}  // namespace vantry
