#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "app/shell/AppDelegate.h"
#include "tests/App/AppTestSupport.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;

namespace {

// A committed repository, the commit index kept in a caches folder of the
// test's own, and the delegate over a document controller of the test.
class DeleteSearchIndexes : public vantry::test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    commitAll();
  }
  void TearDown() override {
    for (const auto& each : opened) each->close();
    opened.clear();
    RepositoryWindowFixture::TearDown();
  }

  // A file inside the index folder, as an index leaves one.
  static QString plantIndexFile(const QString& root) {
    const QString folder = root + QStringLiteral("/0123abcd");
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/message.skindex"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
  }

  vantry::test::ScopedCacheHome cache;
  vantry::app::test::ControllerFixture controller;
  std::vector<std::shared_ptr<vantry::test::ShellDocument>> opened;
};

TEST_F(DeleteSearchIndexes, WithNoRepositoryOpenOnlyTheIndexFolderGoes) {
  AppDelegate delegate(*controller.controller);
  const std::optional<QString> indexes = searchIndexRootDirectory();
  ASSERT_TRUE(indexes);
  ASSERT_TRUE(indexes->startsWith(cache.path() + QLatin1Char('/')));
  const QString planted = plantIndexFile(*indexes);
  const QString beside = QFileInfo(*indexes).absolutePath() + QStringLiteral("/beside");
  {
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  delegate.deleteSearchIndexes();
  EXPECT_FALSE(QFile::exists(planted));
  EXPECT_FALSE(QFileInfo::exists(*indexes));
  EXPECT_TRUE(QFile::exists(beside)) << "nothing outside the index folder";
}

TEST_F(DeleteSearchIndexes, ALinkInTheFoldersPlaceGoesButNotWhatItPointsTo) {
  AppDelegate delegate(*controller.controller);
  const std::optional<QString> indexes = searchIndexRootDirectory();
  ASSERT_TRUE(indexes);
  ASSERT_TRUE(QDir(*indexes).removeRecursively());
  QTemporaryDir elsewhere;
  const QString precious = elsewhere.filePath(QStringLiteral("precious.txt"));
  {
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(elsewhere.path(), *indexes));
  delegate.deleteSearchIndexes();
  EXPECT_FALSE(QFileInfo(*indexes).isSymLink());
  EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(DeleteSearchIndexes, EveryOpenRepositoryIndexesAgainFromAnEmptyIndex) {
  AppDelegate delegate(*controller.controller);
  // Two repositories, as the application opens one document each: two
  // documents of one repository would share, and fight over, one index.
  const QString second = path(QStringLiteral("second"));
  ASSERT_TRUE(QDir().mkpath(second));
  git({QStringLiteral("-C"), second, QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
       QStringLiteral("main")});
  write(QStringLiteral("second/b.txt"), "two\n");
  git({QStringLiteral("-C"), second, QStringLiteral("add"), QStringLiteral("-A")});
  git({QStringLiteral("-C"), second, QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
       QStringLiteral("two")});
  for (const QString& folder : {root, second}) {
    auto made = std::make_shared<vantry::test::ShellDocument>();
    const QUrl url = QUrl::fromLocalFile(folder);
    made->setFileUrl(url);
    made->read(url, QStringLiteral("com.quendar.vantry.repo"));
    ASSERT_TRUE(
        vantry::test::pumpMainUntil([&] { return made->repositoryController()->repository() != nullptr; }));
    ASSERT_NE(made->searchManager(), nullptr);
    controller.controller->addDocument(made);
    opened.push_back(made);
  }
  ASSERT_EQ(controller.controller->documents().size(), 2u);
  for (const auto& each : opened) EXPECT_FALSE(each->searchManager()->isRebuildPending());
  delegate.deleteSearchIndexes();
  for (const auto& each : opened) EXPECT_TRUE(each->searchManager()->isRebuildPending());
}

}  // namespace
