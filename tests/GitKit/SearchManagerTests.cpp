#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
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

#include <gtest/gtest.h>

using namespace vantry;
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
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
  ASSERT_TRUE(manager && manager->indexer() && manager->messageIndex() && manager->fileIndex());
  EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/skindex")).isFile());
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("crash"), second));
}

TEST_F(SearchManagerTests, TheStoredIndexIsKeptOnlyWithAUsableState) {
  IndexState exhausted;
  exhausted.isExhausted = true;
  IndexState versionTwo;
  versionTwo.version = 2;
  struct Case {
    const char* name;
    std::optional<IndexState> state;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"no state", std::nullopt, false},
      {"version 2", versionTwo, false},
      {"empty and not exhausted", IndexState(), false},
      {"empty but exhausted", exhausted, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const QString marker = folder() + QStringLiteral("/marker");
    writeFile(marker, "x");
    QFile::remove(folder() + QStringLiteral("/index-state"));
    QDir().mkpath(folder());
    if (item.state) writeIndexState(*item.state, folder() + QStringLiteral("/index-state"));
    std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
    ASSERT_TRUE(manager);
    EXPECT_EQ(QFileInfo::exists(marker), item.kept);
    EXPECT_TRUE(manager->messageIndex());
  }
}

TEST_F(SearchManagerTests, ADamagedIndexFileIsReplaced) {
  IndexState state;
  state.youngestCommit = OID::fromUnsafeRawValue(second);
  QDir().mkpath(folder());
  writeIndexState(state, folder() + QStringLiteral("/index-state"));
  writeFile(folder() + QStringLiteral("/skindex"), QByteArray(8192, '\x7f'));
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
  ASSERT_TRUE(manager && manager->messageIndex() && manager->indexer());
  // The state went with the file, so everything is indexed again.
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("parser"), first));
}

TEST_F(SearchManagerTests, ARebuildKeepsTheOwnersQueries) {
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller, fast());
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
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller, options);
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
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->indexer());
  EXPECT_FALSE(manager->indexStateURL());
  EXPECT_TRUE(finds(manager->makeSearcherOwner(), QStringLiteral("main"), second));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("com.quendar.vantry")));
}

TEST_F(SearchManagerTests, UnreachableCommitsLeaveTheIndex) {
  std::shared_ptr<SearchManager> manager = SearchManager::make(opened->controller);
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
