#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitKit/search/AddedFileFinder.h"
#include "GitKit/search/IndexSearch.h"
#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "GitKit/search/Searcher.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/GitKit/SearchFixture.h"

#include <QProcess>

#include <git2.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::OpenedRepository;
using vantry::test::ScopedCacheHome;

namespace {

// The search manager's part that the indexer sees, over a real controller.
class FakeHost final : public SearchIndexerHost {
 public:
  explicit FakeHost(std::shared_ptr<RepositoryController> controller) : m_controller(std::move(controller)) {
    const QUrl url = m_controller->repository()->url();
    m_messageIndex = SearchIndex::make(url, SearchCategory::message);
    m_fileIndex = SearchIndex::make(url, SearchCategory::file);
    m_statePath = *indexFolder(url) + QStringLiteral("/index-state");
  }
  std::shared_ptr<RepositoryController> repositoryController() const override { return m_controller; }
  std::shared_ptr<Repository> indexedRepository() const override { return m_controller->repository(); }
  std::shared_ptr<SearchIndex> messageIndex() const override { return m_messageIndex; }
  std::shared_ptr<SearchIndex> fileIndex() const override { return m_fileIndex; }
  std::optional<QString> indexStateURL() const override { return m_statePath; }
  void refreshSearches() override { ++refreshes; }
  void indexStateSaved() override { ++saves; }
  void indexStateSaveFailed() override { ++failures; }

  int refreshes = 0, saves = 0, failures = 0;

 private:
  std::shared_ptr<RepositoryController> m_controller;
  std::shared_ptr<SearchIndex> m_messageIndex, m_fileIndex;
  QString m_statePath;
};

class SearchIndexerTests : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i)
      repo.commitFile(QStringLiteral("a.txt"), QString::number(i), QStringLiteral("Commit %1").arg(i));
    opened.emplace(repo);
    host = std::make_shared<FakeHost>(opened->controller);
  }

  void start() {
    indexer = SearchIndexer::make(host);
    subscription = indexer->passFinished().subscribe([this](int count) { passes.push_back(count); });
  }

  // The count of the next pass to reach its end.
  int nextPass() {
    const size_t before = passes.size();
    EXPECT_TRUE(OpenedRepository::waitFor([&] { return passes.size() > before; }));
    return passes.size() > before ? passes[before] : -1;
  }

  // Commits on main, each with its message and committer time, after what
  // it holds; the work tree is left as it was.
  void fastImport(const std::vector<std::pair<QByteArray, qint64>>& commits) {
    QByteArray stream;
    for (size_t i = 0; i < commits.size(); ++i) {
      const QByteArray message = commits[i].first + "\n";
      stream += "commit refs/heads/main\ncommitter Test <test@example.com> " +
                QByteArray::number(commits[i].second) + " +0000\ndata " + QByteArray::number(message.size()) +
                "\n" + message + (i == 0 ? "from refs/heads/main^0\n" : "") + "\n";
    }
    runFastImport(stream);
  }

  void runFastImport(const QByteArray& stream) {
    QProcess process;
    process.setWorkingDirectory(repo.path());
    process.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
    process.write(stream);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  }

  // Every commit reachable from any reference is in the index.
  void expectAllIndexed() {
    const QStringList all =
        repo.git({QStringLiteral("rev-list"), QStringLiteral("--all")}).split(QLatin1Char('\n'));
    for (const QString& id : all)
      EXPECT_TRUE(host->messageIndex()->containsDocument(QStringLiteral("sha://") + id)) << id.toStdString();
  }

  ScopedCacheHome cache;
  GitRepo repo;
  std::optional<OpenedRepository> opened;
  std::shared_ptr<FakeHost> host;
  std::shared_ptr<SearchIndexer> indexer;
  std::vector<int> passes;
  platform::Subscription subscription;
};

}  // namespace

TEST_F(SearchIndexerTests, LaterPassesIndexOnlyWhatWasAdded) {
  const QString third = repo.head();
  const QString second = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")});
  // The first pass runs at creation; its end is posted to the main thread,
  // so it is heard by a subscriber made at once.
  start();
  EXPECT_EQ(nextPass(), 3);
  ASSERT_TRUE(indexer->indexState().youngestCommit && indexer->indexState().oldestCommit);
  EXPECT_EQ(indexer->indexState().youngestCommit->rawValue(), third);
  EXPECT_EQ(indexer->indexState().oldestCommit->rawValue(), second);
  expectAllIndexed();
  passes.clear();

  struct Step {
    const char* name;
    std::function<void()> grow;
    int added;
  };
  const std::vector<Step> steps = {
      {"nothing new", [] {}, 0},
      {"one commit",
       [&] { repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("4"), QStringLiteral("Commit 4")); }, 1},
      {"a branch merged",
       [&] {
         repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
                   QStringLiteral("feature")});
         repo.commitFile(QStringLiteral("b.txt"), QStringLiteral("1"), QStringLiteral("Feature 1"));
         repo.commitFile(QStringLiteral("b.txt"), QStringLiteral("2"), QStringLiteral("Feature 2"));
         repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
         repo.commitFile(QStringLiteral("c.txt"), QStringLiteral("1"), QStringLiteral("Main 5"));
         repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
                   QStringLiteral("-m"), QStringLiteral("Merge feature"), QStringLiteral("feature")});
       },
       4},
      {"a rewritten branch",
       [&] {
         repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                   QStringLiteral("HEAD~1")});
         repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--amend"),
                   QStringLiteral("-m"), QStringLiteral("Main 5, reworded")});
       },
       1},
      {"a branch of old commits",
       [&] {
         repo.git({QStringLiteral("branch"), QStringLiteral("old"), second});
       },
       0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int refreshesBefore = host->refreshes;
    step.grow();
    opened->document->refresh(RefreshTrigger::programmatic);
    EXPECT_EQ(nextPass(), step.added);
    expectAllIndexed();
    EXPECT_EQ(host->refreshes, refreshesBefore + (step.added > 0 ? 1 : 0));
    EXPECT_EQ(indexer->indexState(), loadIndexState(host->indexStateURL()));
  }
  EXPECT_EQ(host->failures, 0);

  // What lies behind the youngest indexed commit is not read again: a root
  // commit taken out of the index stays out.
  const QString root =
      repo.git({QStringLiteral("rev-list"), QStringLiteral("--max-parents=0"), QStringLiteral("HEAD")});
  host->messageIndex()->removeDocument(QStringLiteral("sha://") + root);
  host->messageIndex()->flush();
  opened->document->refresh(RefreshTrigger::programmatic);
  EXPECT_EQ(nextPass(), 0);
  EXPECT_FALSE(host->messageIndex()->containsDocument(QStringLiteral("sha://") + root));
}

// While HEAD, the branches and the tags stand where they stood for the last
// pass that reached its end, a pass reads them and walks nothing; once a
// reference moves, the walk leaves out the ancestry of every tip of that
// pass: a commit below one, taken out of the index, stays out.
TEST_F(SearchIndexerTests, APassWalksOnlyOnceTheReferencesMoved) {
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
  repo.commitFile(QStringLiteral("s.txt"), QStringLiteral("1"), QStringLiteral("Side"));
  const QString side = repo.head();
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("4"), QStringLiteral("Commit 4"));
  const QString main = repo.head();
  start();
  EXPECT_EQ(nextPass(), 5);
  const IndexState first = indexer->indexState();
  ASSERT_TRUE(first.youngestCommit && first.referencesDigest);
  EXPECT_EQ(loadIndexState(host->indexStateURL()), first);
  // Of the two tips, the one the walk gave second.
  const QString outside = first.youngestCommit->rawValue() == main ? side : main;
  host->messageIndex()->removeDocument(QStringLiteral("sha://") + outside);
  host->messageIndex()->flush();
  passes.clear();

  struct Step {
    const char* name;
    std::function<void()> change;
    int added;
    bool digestChanges;
    bool outsideIndexed;
  };
  const std::vector<Step> steps = {
      {"references unchanged", [] {}, 0, false, false},
      {"a tag added",
       [&] {
         repo.git({QStringLiteral("tag"), QStringLiteral("v1"), main});
       },
       0, true, false},
      {"unchanged again", [] {}, 0, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const IndexState before = indexer->indexState();
    step.change();
    opened->document->refresh(RefreshTrigger::programmatic);
    EXPECT_EQ(nextPass(), step.added);
    EXPECT_EQ(indexer->indexState().referencesDigest != before.referencesDigest, step.digestChanges);
    EXPECT_EQ(indexer->indexState(), loadIndexState(host->indexStateURL()));
    EXPECT_EQ(host->messageIndex()->containsDocument(QStringLiteral("sha://") + outside),
              step.outsideIndexed);
  }
}

TEST_F(SearchIndexerTests, ALoadedStateIsResumedAndAFailedSaveIsReported) {
  start();
  EXPECT_EQ(nextPass(), 3);
  const IndexState stored = indexer->indexState();
  subscription = platform::Subscription();
  indexer.reset();
  passes.clear();

  // A new indexer starts from the stored state and finds nothing to add.
  start();
  EXPECT_EQ(indexer->indexState(), stored);
  EXPECT_EQ(nextPass(), 0);
  subscription = platform::Subscription();
  indexer.reset();
  passes.clear();

  // A writer that fails: the host hears of it once per save.
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("5"), QStringLiteral("Commit 5"));
  indexer = SearchIndexer::make(
      host, [](const IndexState&, const std::optional<QString>&) { throw std::runtime_error("disk full"); });
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return host->failures > 0; }));
}

// A state without its youngest commit, as when the passes that would have
// saved it were cut short, makes the next pass walk: what the index holds
// is passed over and only the new commits are added, as many as make the
// pass stop asking about commits one at a time.
TEST_F(SearchIndexerTests, APassWithoutAYoungestCommitAddsOnlyWhatTheIndexLacks) {
  start();
  EXPECT_EQ(nextPass(), 3);
  IndexState cutShort = indexer->indexState();
  subscription = platform::Subscription();
  indexer.reset();
  passes.clear();
  cutShort.youngestCommit.reset();
  writeIndexState(cutShort, host->indexStateURL());

  constexpr int kAdded = 100;
  std::vector<std::pair<QByteArray, qint64>> bulk;
  for (int i = 0; i < kAdded; ++i) bulk.emplace_back("Bulk " + QByteArray::number(i), 1800000000 + i);
  fastImport(bulk);

  start();
  EXPECT_EQ(nextPass(), kAdded);
  expectAllIndexed();
  ASSERT_TRUE(indexer->indexState().youngestCommit);
  EXPECT_EQ(indexer->indexState().youngestCommit->rawValue(), repo.head());
}

// With a finder of added files, a pass puts into the file index the name of
// every entry a commit added, under its repository-relative path, and a file
// search finds it by a part of its name.
TEST_F(SearchIndexerTests, AFinderPutsTheNamesOfAddedFilesIntoTheFileIndex) {
  repo.commitFile(QStringLiteral("docs/read me.md"), QStringLiteral("# Read me"), QStringLiteral("Docs"));
  repo.commitFile(QStringLiteral("docs/read me.md"), QStringLiteral("# Read me twice"),
                  QStringLiteral("Edit"));
  indexer = SearchIndexer::make(host, writeIndexState, true);
  subscription = indexer->passFinished().subscribe([this](int count) { passes.push_back(count); });
  EXPECT_EQ(nextPass(), 5);

  struct Case {
    SearchFileRep file;
    bool indexed;
  };
  const std::vector<Case> cases = {
      {{QString(), QStringLiteral("a.txt")}, true},
      {{QString(), QStringLiteral("docs")}, true},
      {{QStringLiteral("/docs"), QStringLiteral("read me.md")}, true},
      {{QString(), QStringLiteral("read me.md")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.file.parent + QLatin1Char('/') + c.file.name).toStdString());
    EXPECT_EQ(host->fileIndex()->containsDocument(fileDocumentURL(c.file)), c.indexed);
  }

  const std::shared_ptr<IndexSearch> search =
      host->fileIndex()->makeSearch(translatedQuery(QStringLiteral("read")));
  QStringList paths;
  for (const SearchResult& result : searchResults(search->findMatches(30).hits, SearchCategory::file))
    paths.append(result.result);
  EXPECT_EQ(paths, QStringList{QStringLiteral("docs/read me.md")});
}

namespace {

// The bytes of objects libgit2's object caches hold, over every repository
// of the process.
ssize_t cachedObjectBytes() {
  ssize_t current = 0;
  ssize_t allowed = 0;
  EXPECT_EQ(git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &current, &allowed), 0);
  return current;
}

// The repositories (and other holders) that keep libgit2 initialised.
int libgitHolders() {
  const int holders = git_libgit2_init();
  git_libgit2_shutdown();
  return holders - 1;
}

}  // namespace

// A pass reads the history through a repository of its own that goes when
// it ends, first pass and refresh alike: the shared repository's object
// cache keeps none of the commits and trees the pass read, and no
// repository of the pass outlives it.
TEST_F(SearchIndexerTests, APassLeavesNothingItReadInTheSharedRepository) {
  // Each commit adds a file in a folder of its own, so that the pass reads
  // a commit and three trees for it.
  const auto importFiles = [&](int from, int to) {
    QByteArray stream;
    for (int i = from; i < to; ++i) {
      const QByteArray message = "Add part " + QByteArray::number(i) + "\n";
      stream += "commit refs/heads/main\ncommitter Test <test@example.com> " +
                QByteArray::number(1600000000 + i) + " +0000\ndata " + QByteArray::number(message.size()) +
                "\n" + message + (i == from ? "from refs/heads/main^0\n" : "") + "M 100644 inline part" +
                QByteArray::number(i) + "/file.txt\ndata 2\n" + QByteArray::number(i % 10) + "\n\n";
    }
    runFastImport(stream);
  };
  // What the history's commits weigh as stored: less than the shared cache
  // would hold had the pass read through it, which keeps every commit read
  // (and most trees).
  const auto storedBytes = [&] {
    const QStringList lines = repo.git({QStringLiteral("cat-file"), QStringLiteral("--batch-all-objects"),
                                        QStringLiteral("--batch-check=%(objecttype) %(objectsize)")})
                                  .split(QLatin1Char('\n'));
    ssize_t bytes = 0;
    for (const QString& line : lines) {
      const QStringList fields = line.split(QLatin1Char(' '));
      if (fields.size() == 2 && fields[0] == QStringLiteral("commit")) bytes += fields[1].toLongLong();
    }
    return bytes;
  };
  importFiles(0, 300);
  const ssize_t firstRead = storedBytes();
  const int holders = libgitHolders();
  const ssize_t cached = cachedObjectBytes();
  indexer = SearchIndexer::make(host, writeIndexState, true);
  subscription = indexer->passFinished().subscribe([this](int count) { passes.push_back(count); });
  ASSERT_EQ(nextPass(), 303);
  ASSERT_TRUE(host->fileIndex()->containsDocument(
      fileDocumentURL({QStringLiteral("/part299"), QStringLiteral("file.txt")})));
  EXPECT_LT(cachedObjectBytes() - cached, firstRead / 10) << "of " << firstRead << " bytes read";
  EXPECT_LE(libgitHolders(), holders);

  importFiles(300, 400);
  const ssize_t refreshRead = storedBytes() - firstRead;
  opened->document->refresh(RefreshTrigger::programmatic);
  ASSERT_EQ(nextPass(), 100);
  EXPECT_LT(cachedObjectBytes() - cached, refreshRead / 10) << "of " << refreshRead << " bytes read";
  EXPECT_LE(libgitHolders(), holders);
}

// The roots of a shallow clone lack their parents; a pass after the first
// still finds what was added since.
TEST_F(SearchIndexerTests, LaterPassesOfAShallowCloneIndexWhatWasAdded) {
  GitRepo shallow(false);
  shallow.git({QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--depth"), QStringLiteral("2"),
               QStringLiteral("file://") + repo.path(), QStringLiteral(".")});
  opened.emplace(shallow);
  host = std::make_shared<FakeHost>(opened->controller);
  start();
  EXPECT_EQ(nextPass(), 2);
  const QString added =
      shallow.commitFile(QStringLiteral("a.txt"), QStringLiteral("4"), QStringLiteral("Commit 4"));
  opened->document->refresh(RefreshTrigger::programmatic);
  EXPECT_EQ(nextPass(), 1);
  EXPECT_TRUE(host->messageIndex()->containsDocument(QStringLiteral("sha://") + added));
  EXPECT_EQ(host->failures, 0);
}

// A pass walks newest first and a later pass adds newer commits still: the
// hits of one rank, and every hit of a query without a rank, come newest
// first by committer time all the same, as the history lists them, and
// commits of one second in the walk's order, a child before its parent.
TEST_F(SearchIndexerTests, HitsOfOneRankComeNewestFirstOverEveryPass) {
  // Messages of one length and one term count rank alike.
  QList<OID> newestFirst;
  const auto change = [&](int i) {
    newestFirst.prepend(*OID::fromUnsafeRawValue(
        repo.commitFile(QStringLiteral("b.txt"), QString::number(i), QStringLiteral("Änderung %1").arg(i))));
  };
  for (int i = 1; i <= 3; ++i) change(i);
  start();
  EXPECT_EQ(nextPass(), 6);
  for (int i = 4; i <= 5; ++i) change(i);
  opened->document->refresh(RefreshTrigger::programmatic);
  EXPECT_EQ(nextPass(), 2);
  fastImport({{"Änderung 6", 1900000000}, {"Änderung 7", 1900000000}});
  newestFirst.prepend(
      *OID::fromUnsafeRawValue(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")})));
  newestFirst.prepend(*OID::fromUnsafeRawValue(repo.head()));
  opened->document->refresh(RefreshTrigger::programmatic);
  EXPECT_EQ(nextPass(), 2);

  struct Case {
    const char* name;
    QString text;
  };
  const std::vector<Case> cases = {
      {"a long term", QStringLiteral("änderung")},
      {"a long term and a short one", QStringLiteral("Änderung ä")},
      {"one letter outside ASCII", QStringLiteral("ä")},
      {"the same in upper case", QStringLiteral("Ä")},
      {"a condition", QStringLiteral("ä & änderung")},
      {"a condition of short terms", QStringLiteral("ä | xq")},
  };
  std::shared_ptr<Searcher> searcher =
      Searcher::make(host->messageIndex(), host->fileIndex(), opened->controller->repository());
  ASSERT_TRUE(searcher);
  QList<OID> latest;
  platform::Subscription results =
      searcher->resultsPublisher().subscribe([&](const QList<OID>& ids) { latest = ids; });
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    searcher->search(item.text, false);
    EXPECT_TRUE(OpenedRepository::waitFor(
        [&] { return !searcher->messageFetcher()->isSearching() && latest == newestFirst; }));
    EXPECT_EQ(latest, newestFirst);
  }
}

namespace {

// What `index` finds for `query`, best first, with each hit's rank.
std::vector<std::pair<QString, float>> hitsOf(const SearchIndex& index, const QString& query) {
  std::vector<std::pair<QString, float>> hits;
  for (const IndexDatabase::Hit& hit : index.makeSearch(translatedQuery(query))->findMatches(1000).hits)
    hits.emplace_back(hit.url, hit.score);
  return hits;
}

}  // namespace

// A refresh takes in what the references reach since the last whole pass
// and takes out what they no longer reach: after each change the message
// and file indexes find what indexes built anew over the repository find,
// also once a stored tip is gone from the repository.
TEST_F(SearchIndexerTests, ARefreshFindsWhatANewIndexFinds) {
  indexer = SearchIndexer::make(host, writeIndexState, true);
  subscription = indexer->passFinished().subscribe([this](int count) { passes.push_back(count); });
  EXPECT_EQ(nextPass(), 3);
  const auto branch = [&](const QString& name) {
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), name});
  };
  const auto checkout = [&](const QString& name) {
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), name});
  };

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"new commits",
       [&] {
         repo.commitFile(QStringLiteral("src/main.c"), QStringLiteral("1"),
                         QStringLiteral("Add the main loop"));
         repo.commitFile(QStringLiteral("shared.txt"), QStringLiteral("1"), QStringLiteral("Share a note"));
       }},
      {"a branch of its own",
       [&] {
         branch(QStringLiteral("topic"));
         repo.commitFile(QStringLiteral("topic/first.c"), QStringLiteral("1"),
                         QStringLiteral("Topic first try"));
         repo.commitFile(QStringLiteral("topic/second.c"), QStringLiteral("1"),
                         QStringLiteral("Topic second"));
         checkout(QStringLiteral("main"));
       }},
      {"a branch rewrite",
       [&] {
         checkout(QStringLiteral("topic"));
         repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                   QStringLiteral("HEAD~2")});
         repo.commitFile(QStringLiteral("topic/again.c"), QStringLiteral("1"),
                         QStringLiteral("Topic rewritten"));
         checkout(QStringLiteral("main"));
       }},
      {"a deleted branch that added a file main adds too",
       [&] {
         branch(QStringLiteral("doomed"));
         repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("shared.txt")});
         repo.commitAll(QStringLiteral("Drop the note"));
         repo.commitFile(QStringLiteral("shared.txt"), QStringLiteral("2"), QStringLiteral("Vanishing note"));
         repo.commitFile(QStringLiteral("gone/only.txt"), QStringLiteral("1"),
                         QStringLiteral("Vanishing file"));
         checkout(QStringLiteral("main"));
         opened->document->refresh(RefreshTrigger::programmatic);
         EXPECT_EQ(nextPass(), 3);
         repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"),
                   QStringLiteral("doomed")});
       }},
      {"a deleted branch whose commits are pruned",
       [&] {
         branch(QStringLiteral("pruned"));
         repo.commitFile(QStringLiteral("pruned.txt"), QStringLiteral("1"), QStringLiteral("Pruned away"));
         checkout(QStringLiteral("main"));
         opened->document->refresh(RefreshTrigger::programmatic);
         EXPECT_EQ(nextPass(), 1);
         repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"),
                   QStringLiteral("pruned")});
         repo.git({QStringLiteral("reflog"), QStringLiteral("expire"), QStringLiteral("--expire=now"),
                   QStringLiteral("--all")});
         repo.git({QStringLiteral("gc"), QStringLiteral("-q"), QStringLiteral("--prune=now")});
       }},
  };
  const QStringList messageQueries = {QStringLiteral("topic"),  QStringLiteral("vanishing"),
                                      QStringLiteral("note"),   QStringLiteral("pruned"),
                                      QStringLiteral("commit"), QStringLiteral("o")};
  const QStringList fileQueries = {QStringLiteral("txt"),  QStringLiteral("shared"), QStringLiteral("topic"),
                                   QStringLiteral("gone"), QStringLiteral("pruned"), QStringLiteral("c")};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    opened->document->refresh(RefreshTrigger::programmatic);
    nextPass();
    EXPECT_EQ(host->failures, 0);

    ScopedCacheHome freshCache;
    auto freshHost = std::make_shared<FakeHost>(opened->controller);
    std::optional<int> freshPass;
    std::shared_ptr<SearchIndexer> fresh = SearchIndexer::make(freshHost, writeIndexState, true);
    platform::Subscription heard = fresh->passFinished().subscribe([&](int count) { freshPass = count; });
    ASSERT_TRUE(OpenedRepository::waitFor([&] { return freshPass.has_value(); }));
    for (const QString& query : messageQueries) {
      SCOPED_TRACE(query.toStdString());
      EXPECT_EQ(hitsOf(*host->messageIndex(), query), hitsOf(*freshHost->messageIndex(), query));
    }
    for (const QString& query : fileQueries) {
      SCOPED_TRACE(query.toStdString());
      EXPECT_EQ(hitsOf(*host->fileIndex(), query), hitsOf(*freshHost->fileIndex(), query));
    }
  }
}

// A first pass long enough for batches at every stage and for the index's
// long run of additions, over a history with merges, side branches and a
// second root: the file index holds exactly the names each commit added,
// whether or not the walk gives a commit's first parent next, and the
// message index every commit.
TEST_F(SearchIndexerTests, ALongBranchingFirstPassIndexesWhatEachCommitAdded) {
  std::mt19937 random(41);
  QByteArray stream;
  int mark = 0;
  const auto number = [](qint64 value) { return QByteArray::number(value); };
  const auto commit = [&](const QByteArray& ref, std::optional<int> from, std::optional<int> merged) {
    ++mark;
    const QByteArray message = "Step " + number(mark) + "\n";
    stream += "commit " + ref + "\nmark :" + number(mark) + "\ncommitter Test <test@example.com> " +
              number(1700000000 + mark) + " +0000\ndata " + number(message.size()) + "\n" + message;
    if (from) stream += "from :" + number(*from) + "\n";
    if (merged) stream += "merge :" + number(*merged) + "\n";
    QByteArray path = "d" + number(random() % 4) + "/";
    if (random() % 3 == 0) path += "sub" + number(random() % 3) + "/";
    path += "f" + number(random() % 40) + ".txt";
    const QByteArray content = number(random());
    stream += "M 644 inline " + path + "\ndata " + number(content.size()) + "\n" + content + "\n\n";
    return mark;
  };
  int tip = commit("refs/heads/generated", std::nullopt, std::nullopt);
  for (int step = 1; step < 1300; ++step) {
    if (step % 50 == 0) {
      const QByteArray side = "refs/heads/side" + number(step);
      int sideTip = commit(side, tip, std::nullopt);
      sideTip = commit(side, sideTip, std::nullopt);
      tip = commit("refs/heads/generated", tip, std::nullopt);
      tip = commit("refs/heads/generated", tip, sideTip);
    } else {
      tip = commit("refs/heads/generated", tip, std::nullopt);
    }
  }
  runFastImport(stream);

  indexer = SearchIndexer::make(host, writeIndexState, true);
  subscription = indexer->passFinished().subscribe([this](int count) { passes.push_back(count); });
  const QStringList all = repo.git({QStringLiteral("rev-list"), QStringLiteral("--all")})
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(nextPass(), int(all.size()));
  expectAllIndexed();

  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  AddedFileFinder finder(repository, std::make_shared<TreeCache>(repository));
  std::set<QByteArray> expected;
  for (const QString& id : all) {
    const std::optional<Commit> found = repository->commit(id);
    ASSERT_TRUE(found);
    for (const SearchFileRep& file : finder.addedFiles(*found))
      expected.insert(fileDocumentURL(file).toUtf8());
  }
  const std::vector<QByteArray> urls = host->fileIndex()->database()->documentURLs(SearchCategory::file);
  const std::set<QByteArray> indexed(urls.begin(), urls.end());
  EXPECT_EQ(indexed.size(), urls.size());
  EXPECT_EQ(indexed, expected);
  EXPECT_GT(expected.size(), 100U);
}
