#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitKit/search/IndexDatabase.h"
#include "GitKit/search/IndexState.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchResultsPublisher.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/GitKit/SearchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include <sys/stat.h>

using namespace vantry;
using vantry::test::DocumentsFolder;
using vantry::test::folderSnapshot;
using vantry::test::GitRepo;
using vantry::test::LogCapture;
using vantry::test::OpenedRepository;
using vantry::test::ScopedCacheHome;

namespace {

class SearchManagerTests : public ::testing::Test {
 protected:
  void SetUp() override {
    first = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("1"), QStringLiteral("Add the parser"));
    second = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("2"), QStringLiteral("Fix a crash"));
    opened.emplace(repo);
  }

  QString folder() const { return *indexFolder(opened->controller->repository()->url()); }

  // A manager whose stored index has been opened (or found unusable) on the
  // pool.
  static std::shared_ptr<SearchManager> madeOpen(const std::shared_ptr<RepositoryController>& controller,
                                                 SearchManager::Options options = SearchManager::Options()) {
    std::shared_ptr<SearchManager> manager = SearchManager::make(controller, std::move(options));
    EXPECT_TRUE(manager && OpenedRepository::waitFor([&] { return !manager->isOpening(); }));
    return manager;
  }

  static SearchManager::Options fast() {
    SearchManager::Options options;
    options.rebuildDelay = std::chrono::milliseconds(10);
    return options;
  }

  void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Searches through `owner` and waits until `id` is listed: a pass that
  // adds commits re-runs the search by itself.
  static bool finds(const std::shared_ptr<SearchResultsPublisher>& owner, const QString& text,
                    const QString& id) {
    if (!owner) return false;
    QList<OID> latest;
    platform::Subscription subscription =
        owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
    owner->search(text);
    const OID wanted = *OID::fromUnsafeRawValue(id);
    return OpenedRepository::waitFor([&] { return latest.contains(wanted); });
  }

  ScopedCacheHome cache;
  GitRepo repo;
  std::optional<OpenedRepository> opened;
  QString first, second;
};

}  // namespace

TEST_F(SearchManagerTests, AFreshRepositoryIsIndexedAndSearched) {
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager && manager->indexer() && manager->messageIndex() && manager->fileIndex());
  EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/skindex")).isFile());
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
}

TEST_F(SearchManagerTests, TheStoredIndexIsKeptOnlyWithAUsableState) {
  IndexState exhausted;
  exhausted.isExhausted = true;
  IndexState later = exhausted;
  later.version = IndexState::kCurrentVersion + 1;
  // Its index orders nothing by time.
  IndexState before = exhausted;
  before.version = IndexState::kCurrentVersion - 1;
  struct Case {
    const char* name;
    std::optional<IndexState> state;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"no state", std::nullopt, false},        {"a later version", later, false},
      {"the version before", before, false},    {"empty and not exhausted", IndexState(), false},
      {"empty but exhausted", exhausted, true},
  };
  const QString marker = searchDocumentURL(*OID::fromUnsafeRawValue(QString(40, QLatin1Char('e'))));
  const QUrl url = opened->controller->repository()->url();
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    {
      std::shared_ptr<SearchIndex> index = SearchIndex::make(url, SearchCategory::message);
      ASSERT_TRUE(index);
      index->addDocument(marker, QStringLiteral("marker"), true);
      index->flush();
    }
    QFile::remove(folder() + QStringLiteral("/index-state"));
    if (item.state) writeIndexState(*item.state, folder() + QStringLiteral("/index-state"));
    std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
    ASSERT_TRUE(manager && manager->messageIndex());
    EXPECT_EQ(manager->messageIndex()->containsDocument(marker), item.kept);
  }
}

TEST_F(SearchManagerTests, DiscardingTheIndexDeletesOnlyItsOwnFiles) {
  const QString marker = searchDocumentURL(*OID::fromUnsafeRawValue(QString(40, QLatin1Char('e'))));
  {
    std::shared_ptr<SearchIndex> index =
        SearchIndex::make(opened->controller->repository()->url(), SearchCategory::message);
    ASSERT_TRUE(index);
    index->addDocument(marker, QStringLiteral("marker"), true);
    index->flush();
  }
  writeFile(folder() + QStringLiteral("/notes.txt"), "not the index's\n");
  writeFile(folder() + QStringLiteral("/keep/inside"), "nor this\n");
  const auto before = folderSnapshot(folder());
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager && manager->messageIndex());
  // Without a state the old index went all the same.
  EXPECT_FALSE(manager->messageIndex()->containsDocument(marker));
  const auto after = folderSnapshot(folder());
  for (const std::string name : {"/notes.txt", "/keep", "/keep/inside"}) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name), before.at(name));
  }
}

TEST_F(SearchManagerTests, ALinkInTheIndexFoldersPlaceIsRemovedNeverEntered) {
  struct Case {
    const char* name;
    bool atRebuild;
  };
  for (const Case& item : {Case{"as the repository opens", false}, Case{"at a rebuild", true}}) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome ownCache;
    DocumentsFolder documents;
    const auto before = folderSnapshot(documents.path());
    // Moved aside whole, as a running pass may be writing into it.
    const auto putLink = [&] {
      if (QFileInfo::exists(folder())) {
        ASSERT_TRUE(QDir().rename(folder(), folder() + QStringLiteral("-moved")));
      }
      ASSERT_TRUE(QFile::link(documents.path(), folder()));
    };
    std::shared_ptr<SearchManager> manager;
    if (item.atRebuild) {
      manager = madeOpen(opened->controller, fast());
      ASSERT_TRUE(manager && manager->indexer());
      ASSERT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
      putLink();
      manager->rebuildIndex();
      ASSERT_TRUE(OpenedRepository::waitFor([&] { return !manager->isRebuildPending(); }));
    } else {
      putLink();
      manager = madeOpen(opened->controller);
    }
    ASSERT_TRUE(manager && manager->messageIndex());
    EXPECT_EQ(folderSnapshot(documents.path()), before);
    EXPECT_TRUE(isRealFolder(folder()));
    EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("parser"), first));
    manager.reset();
    EXPECT_EQ(folderSnapshot(documents.path()), before);
  }
}

TEST_F(SearchManagerTests, AStateFileThatCannotBeReadSafelyIsSetAside) {
  DocumentsFolder documents;
  IndexState usable;
  usable.youngestCommit = OID::fromUnsafeRawValue(second);
  writeIndexState(usable, documents.filePath(QStringLiteral("state")));
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    // The kind of what is set aside, as lstat reads it.
    mode_t kind;
  };
  const std::vector<Case> cases = {
      {"link to a state elsewhere",
       [&](const QString& path) { QFile::link(documents.filePath(QStringLiteral("state")), path); }, S_IFLNK},
      {"named pipe", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
       S_IFIFO},
      {"folder",
       [&](const QString& path) {
         QDir().mkdir(path);
         writeFile(path + QStringLiteral("/inside"), "kept");
       },
       S_IFDIR},
      {"nested deep",
       [&](const QString& path) {
         writeFile(path, "<?xml version=\"1.0\"?><plist version=\"1.0\">" +
                             QByteArray("<array>").repeated(100) + QByteArray("</array>").repeated(100) +
                             "</plist>");
       },
       S_IFREG},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome ownCache;
    const QString state = folder() + QStringLiteral("/index-state");
    {
      // An index that a usable state would keep.
      std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
      ASSERT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
      // A find can come before the pass ends and writes the state.
      ASSERT_TRUE(
          OpenedRepository::waitFor([&] { return loadIndexState(state).youngestCommit.has_value(); }));
    }
    ASSERT_TRUE(QFile::remove(state));
    item.make(state);
    const auto before = folderSnapshot(documents.path());
    LogCapture log;
    std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
    ASSERT_TRUE(manager && manager->indexer());
    const std::vector<QString> lines = log.messages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) { return line.contains(QStringLiteral("set aside")); }),
              1);
    struct stat status {};
    ASSERT_EQ(
        ::lstat(QFile::encodeName(folder() + QStringLiteral("/index-state.unusable")).constData(), &status),
        0);
    EXPECT_EQ(status.st_mode & S_IFMT, item.kind);
    EXPECT_EQ(folderSnapshot(documents.path()), before);
    // The index was rebuilt from nothing.
    EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("parser"), first));
  }
}

TEST_F(SearchManagerTests, ADamagedIndexFileIsReplaced) {
  IndexState state;
  state.youngestCommit = OID::fromUnsafeRawValue(second);
  QDir().mkpath(folder());
  writeIndexState(state, folder() + QStringLiteral("/index-state"));
  writeFile(folder() + QStringLiteral("/skindex"), QByteArray(8192, '\x7f'));
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager && manager->messageIndex() && manager->indexer());
  // The state went with the file, so everything is indexed again.
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("parser"), first));
}

// An index made before its documents kept their commit's time is built
// again, whether its state says so by its version or only its tables do,
// and then lists its hits newest first.
TEST_F(SearchManagerTests, AnIndexOfTheLayoutBeforeIsBuiltAgain) {
  struct Case {
    const char* name;
    std::int64_t stateVersion;
    size_t errors;
  };
  const std::vector<Case> cases = {
      {"its state of the version before", IndexState::kCurrentVersion - 1, 0},
      // A state that does not match its file: the file says so, once.
      {"a current state", IndexState::kCurrentVersion, 1},
  };
  const QString marker = searchDocumentURL(*OID::fromUnsafeRawValue(QString(40, QLatin1Char('e'))));
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ASSERT_TRUE(QDir(folder()).removeRecursively() || !QDir(folder()).exists());
    ASSERT_TRUE(QDir().mkpath(folder()));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder() + QStringLiteral("/skindex")).toUtf8().constData(), &database),
              SQLITE_OK);
    const QByteArray made =
        "CREATE TABLE message_documents(id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE);"
        "CREATE VIRTUAL TABLE message_text USING fts5(text, tokenize='trigram');"
        "INSERT INTO message_documents(url) VALUES ('" +
        marker.toUtf8() + "');INSERT INTO message_text(rowid, text) VALUES (1, 'a marker');";
    EXPECT_EQ(sqlite3_exec(database, made.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
    // Were it read, its pass would find nothing to add.
    IndexState state;
    state.version = item.stateVersion;
    state.youngestCommit = OID::fromUnsafeRawValue(second);
    writeIndexState(state, folder() + QStringLiteral("/index-state"));

    LogCapture log;
    std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
    ASSERT_TRUE(manager && manager->messageIndex() && manager->indexer());
    EXPECT_FALSE(manager->messageIndex()->containsDocument(marker));
    std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
    ASSERT_TRUE(owner);
    QList<OID> latest;
    platform::Subscription subscription =
        owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
    owner->search(QStringLiteral("a"));
    const QList<OID> newestFirst = {*OID::fromUnsafeRawValue(second), *OID::fromUnsafeRawValue(first)};
    EXPECT_TRUE(OpenedRepository::waitFor([&] { return latest == newestFirst && !owner->isSearching(); }));
    EXPECT_EQ(log.errors().size(), item.errors);
  }
}

TEST_F(SearchManagerTests, ARebuildKeepsTheOwnersQueries) {
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, fast());
  std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
  ASSERT_TRUE(finds(owner, QStringLiteral("parser"), first));
  std::shared_ptr<SearchResultsPublisher> released = manager->makeSearcherOwner();
  std::weak_ptr<SearchResultsPublisher> weakReleased = released;
  released.reset();

  QList<OID> latest;
  platform::Subscription subscription =
      owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
  std::shared_ptr<SearchIndex> oldIndex = manager->messageIndex();
  manager->rebuildIndex();
  EXPECT_TRUE(manager->isRebuildPending());
  // The old file's handle is closed before its folder goes, for every holder.
  EXPECT_FALSE(oldIndex->addDocument(QStringLiteral("sha://") + first, QStringLiteral("late"), true));
  EXPECT_FALSE(manager->makeSearcherOwner());
  EXPECT_FALSE(manager->indexer());
  latest.clear();
  // Found again without anyone typing, once the new index has the commit.
  EXPECT_TRUE(OpenedRepository::waitFor(
      [&] { return !manager->isRebuildPending() && latest.contains(*OID::fromUnsafeRawValue(first)); }));
  EXPECT_TRUE(manager->indexer());
  EXPECT_TRUE(weakReleased.expired());
}

TEST_F(SearchManagerTests, SavesThatKeepFailingTurnSearchOffOnce) {
  SearchManager::Options options = fast();
  options.maxRebuilds = 3;
  int writes = 0;
  options.writeState = [&writes](const IndexState&, const std::optional<QString>&) {
    ++writes;
    throw std::runtime_error("disk full");
  };
  LogCapture log;
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, options);
  std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
  std::vector<QString> notices;
  platform::Subscription subscription =
      manager->notices().subscribe([&](const QString& notice) { notices.push_back(notice); });
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return manager->isSearchOff(); }));
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_FALSE(manager->indexer());
  EXPECT_FALSE(manager->messageIndex());
  const std::vector<QString> lines = log.messages();
  const auto offLines = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
    return line.contains(QStringLiteral("turned off"));
  });
  EXPECT_EQ(offLines, 1);
  // Four indexers tried (the first and three rebuilds), each failing its
  // first save; nothing is rebuilt after that.
  EXPECT_GE(writes, 4);
  manager->rebuildIndex();
  EXPECT_FALSE(manager->isRebuildPending());
  // The revision still answers.
  EXPECT_TRUE(finds(owner, QStringLiteral("HEAD"), second));
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), second.left(10), second));
}

TEST_F(SearchManagerTests, WithoutACacheFolderOnlyTheRevisionAnswers) {
  QTemporaryDir scratch;
  const QString notAFolder = scratch.filePath(QStringLiteral("file"));
  writeFile(notAFolder, "x");
  ScopedCacheHome noCache(notAFolder);
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->indexer());
  EXPECT_FALSE(manager->indexStateURL());
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("main"), second));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("com.quendar.vantry")));
}

TEST_F(SearchManagerTests, UnreachableCommitsLeaveTheIndex) {
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
  repo.git(
      {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~1")});
  const std::optional<Commit> gone = opened->controller->repository()->commit(second);
  const std::optional<Commit> kept = opened->controller->repository()->commit(first);
  ASSERT_TRUE(gone && kept);
  manager->removeUnreachableCommits({*gone, *kept});
  EXPECT_TRUE(OpenedRepository::waitFor(
      [&] { return !manager->messageIndex()->containsDocument(searchDocumentURL(*gone)); }));
  EXPECT_TRUE(manager->messageIndex()->containsDocument(searchDocumentURL(*kept)));
}

TEST_F(SearchManagerTests, AReopenedIndexIsSearchedAndItsSearchesEnd) {
  std::weak_ptr<IndexDatabase> firstDatabase;
  {
    std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
    ASSERT_TRUE(manager && manager->indexer());
    EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
    ASSERT_TRUE(OpenedRepository::waitFor(
        [&] { return manager->indexer()->indexState().youngestCommit.has_value(); }));
    firstDatabase = manager->messageIndex()->database();
  }
  // Closed with its document: nothing of the first launch holds the file.
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return firstDatabase.expired(); }));
  ASSERT_TRUE(loadIndexState(folder() + QStringLiteral("/index-state")).youngestCommit);

  opened.reset();
  opened.emplace(repo);
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager && manager->messageIndex());
  // The index was kept, not built again.
  EXPECT_TRUE(manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(second))));
  std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
  ASSERT_TRUE(owner);
  for (const QString& text : {QStringLiteral("crash"), QStringLiteral("parser")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(finds(owner, text, text == QStringLiteral("crash") ? second : first));
    EXPECT_TRUE(OpenedRepository::waitFor([&] { return !owner->isSearching(); }));
  }
}

// A manager made holding its indexing, as a window makes it while its
// history is walked, starts no pass, a refresh's neither, until it is
// released; then one pass indexes everything.
TEST_F(SearchManagerTests, IndexingHeldStartsOnceReleased) {
  SearchManager::Options options;
  options.holdsIndexing = true;
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, options);
  ASSERT_TRUE(manager && manager->indexer());
  std::vector<int> passes;
  platform::Subscription subscription =
      manager->indexer()->passFinished().subscribe([&](int count) { passes.push_back(count); });
  opened->document->refresh(RefreshTrigger::programmatic);
  EXPECT_EQ(manager->indexer()->indexState(), IndexState());
  EXPECT_FALSE(
      manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(second))));

  manager->releaseIndexing();
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return !passes.empty(); }));
  EXPECT_EQ(passes, std::vector<int>{2});
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
  // Released once: a second release starts nothing more.
  manager->releaseIndexing();
  EXPECT_FALSE(manager->holdsPasses());
}

// An open whose manager went before its turn came, taken after the next
// manager's open, leaves the next manager's index alone, though that one
// has saved no state yet, which reads as an index to be deleted.
TEST_F(SearchManagerTests, AnOpenWhoseManagerHasGoneLeavesTheNextOnesIndexAlone) {
  SearchManager::Options options;
  options.holdsIndexing = true;
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, options);
  ASSERT_TRUE(manager && manager->indexer());
  // Every thread of the pool held, so that the gone manager's open waits
  // for its turn until the manager has gone.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  test::Gate gate;
  std::atomic<int> holding = 0;
  for (int i = 0; i < threads; ++i)
    pool->start([&] {
      ++holding;
      gate.wait();
    });
  const bool held = test::pumpMainUntil([&] { return holding == threads; });
  if (held) SearchManager::make(opened->controller).reset();
  gate.open();
  ASSERT_TRUE(held);
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  manager->releaseIndexing();
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
}

// A second live manager of the repository (another window of it) opening
// before the first has saved any state keeps the first one's index, which
// this process holds open, instead of deleting it as untrusted.
TEST_F(SearchManagerTests, AnIndexAnotherManagerHoldsOpenIsNotDeletedAsUntrusted) {
  SearchManager::Options options;
  options.holdsIndexing = true;
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, options);
  ASSERT_TRUE(manager && manager->indexer());
  std::shared_ptr<SearchManager> other = madeOpen(opened->controller, options);
  ASSERT_TRUE(other && other->indexer());
  manager->releaseIndexing();
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
  EXPECT_TRUE(finds(other->makeSearcherOwner(), QStringLiteral("crash"), second));

  // Once neither holds it, an index without a saved state goes again.
  manager.reset();
  other.reset();
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  QFile::remove(indexStatePath(folder()));
  std::shared_ptr<SearchManager> next = madeOpen(opened->controller, options);
  ASSERT_TRUE(next && next->messageIndex());
  EXPECT_FALSE(next->messageIndex()->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(second))));
}

// The stored index opens on the pool, so a window paints before it is
// open: what is typed meanwhile is looked up as a revision, and its hits
// come once the index is open, whether it is new, kept or found damaged.
TEST_F(SearchManagerTests, ASearchTypedBeforeTheIndexIsOpenFindsItsHits) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  const std::vector<Case> cases = {
      {"no index yet", [] {}},
      {"an index kept from before",
       [&] {
         std::shared_ptr<SearchManager> before = madeOpen(opened->controller);
         ASSERT_TRUE(finds(before->makeSearcherOwner(), QStringLiteral("crash"), second));
         ASSERT_TRUE(OpenedRepository::waitFor(
             [&] { return before->indexer()->indexState().youngestCommit.has_value(); }));
       }},
      {"a damaged index file",
       [&] {
         IndexState state;
         state.youngestCommit = OID::fromUnsafeRawValue(second);
         QDir().mkpath(folder());
         writeIndexState(state, folder() + QStringLiteral("/index-state"));
         writeFile(folder() + QStringLiteral("/skindex"), QByteArray(8192, '\x7f'));
       }},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome ownCache;
    item.prepare();
    std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isOpening());
    EXPECT_FALSE(manager->indexer());
    std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
    ASSERT_TRUE(owner);
    QList<OID> latest;
    platform::Subscription subscription =
        owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
    owner->search(QStringLiteral("crash"));
    EXPECT_TRUE(OpenedRepository::waitFor([&] { return latest.contains(*OID::fromUnsafeRawValue(second)); }));
    EXPECT_FALSE(manager->isOpening());
    EXPECT_TRUE(manager->indexer());
    // The revision answered while the index opened, and still does.
    owner->search(second.left(10));
    EXPECT_TRUE(OpenedRepository::waitFor([&] { return latest.contains(*OID::fromUnsafeRawValue(second)); }));
  }
}

// A rebuild asked for while the stored index still opens (the indexes'
// deletion from the application menu), or a manager gone before it is open,
// leave an index that is built anew and searched.
TEST_F(SearchManagerTests, ARebuildOrACloseWhileTheIndexOpensLeavesAUsableIndex) {
  struct Case {
    const char* name;
    std::chrono::milliseconds rebuildDelay;
  };
  // No delay: the rebuild is due before the open can have ended.
  for (const Case& item : {Case{"rebuilt at once", std::chrono::milliseconds(0)},
                           Case{"rebuilt after a delay", std::chrono::milliseconds(50)}}) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome ownCache;
    SearchManager::Options options;
    options.rebuildDelay = item.rebuildDelay;
    std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller, options);
    ASSERT_TRUE(manager && manager->isOpening());
    std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
    manager->rebuildIndex();
    EXPECT_TRUE(manager->isRebuildPending());
    EXPECT_TRUE(
        OpenedRepository::waitFor([&] { return !manager->isRebuildPending() && manager->indexer(); }));
    EXPECT_TRUE(finds(owner, QStringLiteral("parser"), first));
    // The opens this case started read the caches folder from the
    // environment on the pool: they end before the next case names another,
    // where they would set aside or delete the next case's index.
    owner.reset();
    manager.reset();
    EXPECT_TRUE(test::pumpMainUntilPoolIdle());
  }
  ScopedCacheHome ownCache;
  SearchManager::make(opened->controller).reset();
  std::shared_ptr<SearchManager> manager = madeOpen(opened->controller);
  ASSERT_TRUE(manager && manager->indexer());
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
}

// Two windows of one repository share its index file. A rebuild by one of
// them, while the other holds the index open, rebuilds it too (the indexes'
// deletion from the application menu) or is still opening it, leaves both
// searching the one file that is on disk.
TEST_F(SearchManagerTests, ARebuildBesideAnotherManagerOfTheRepositoryLeavesBothTheIndexOnDisk) {
  struct Case {
    const char* name;
    bool bothRebuild;
    bool otherOpensMeanwhile;
  };
  // A manager searches again only after its own indexer added commits,
  // which the other's may have added first: each searches once both are in.
  const auto holdsBoth = [&](const std::shared_ptr<SearchManager>& manager) {
    const std::shared_ptr<SearchIndex>& index = manager->messageIndex();
    return index && index->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(first))) &&
           index->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(second)));
  };
  const QString marker = searchDocumentURL(*OID::fromUnsafeRawValue(QString(40, QLatin1Char('e'))));
  for (const Case& item : {Case{"the other holds it open", false, false}, Case{"both rebuild", true, false},
                           Case{"the other opens meanwhile", false, true}}) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome ownCache;
    SearchManager::Options options;
    options.rebuildDelay = std::chrono::milliseconds(0);
    std::shared_ptr<SearchManager> manager = madeOpen(opened->controller, options);
    ASSERT_TRUE(manager && OpenedRepository::waitFor([&] { return holdsBoth(manager); }));
    std::shared_ptr<SearchManager> other;
    if (!item.otherOpensMeanwhile) {
      other = madeOpen(opened->controller, options);
      ASSERT_TRUE(finds(other->makeSearcherOwner(), QStringLiteral("crash"), second));
    }
    manager->rebuildIndex();
    if (item.bothRebuild) other->rebuildIndex();
    if (item.otherOpensMeanwhile) other = SearchManager::make(opened->controller, options);
    ASSERT_TRUE(other);
    EXPECT_TRUE(OpenedRepository::waitFor([&] {
      return !manager->isRebuildPending() && !other->isRebuildPending() && !other->isOpening() &&
             manager->indexer() && other->indexer() && holdsBoth(manager) && holdsBoth(other);
    }));
    ASSERT_TRUE(manager->messageIndex() && other->messageIndex());
    EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
    EXPECT_TRUE(finds(other->makeSearcherOwner(), QStringLiteral("parser"), first));
    // What either adds lands in the file on disk, which the other reads.
    EXPECT_TRUE(other->messageIndex()->addDocument(marker, QStringLiteral("marker"), true));
    other->messageIndex()->flush();
    EXPECT_TRUE(manager->messageIndex()->containsDocument(marker));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(indexDatabasePath(folder()).toUtf8().constData(), &database,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT count(*) FROM message_documents WHERE url = ?1", -1,
                                 &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database);
    const QByteArray url = marker.toUtf8();
    sqlite3_bind_text(statement, 1, url.constData(), int(url.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(database);
    // The opens read the caches folder from the environment on the pool.
    manager.reset();
    other.reset();
    EXPECT_TRUE(test::pumpMainUntilPoolIdle());
  }
}
