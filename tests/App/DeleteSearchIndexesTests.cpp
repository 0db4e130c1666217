/*
 * Checks that deleting the search indexes removes the index root folder and nothing it links to,
 * tells the result in one alert, and makes open repositories index again. The tests put files or
 * links under the path that searchIndexRootDirectory() gives, run the deletion through AppDelegate
 * or the free deleteSearchIndexes(), then compare the disk with the alerts that HeldAlerts
 * recorded. A HeldAlerts has to exist before the deletion runs, because the assertions read its
 * shown list.
 */
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/SearchIndexDeletion.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/ConflictListModelFixture.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;
using vantry::test::HeldAlerts;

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
    // Documents are closed while the base fixture is still up, so none is open on a repository
    // that is being torn down.
    for (const auto& each : opened) each->close();
    opened.clear();
    RepositoryWindowFixture::TearDown();
  }

  // A file of `bytes` inside an index folder, as an index leaves one.
  static QString plantIndexFile(const QString& root, const QString& name = QStringLiteral("0123abcd"),
                                int bytes = 0) {
    // The file lies one folder deep, as root/name/message.skindex, so each distinct name adds one
    // index to the count. mkpath() also creates a missing root.
    const QString folder = root + QLatin1Char('/') + name;
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/message.skindex"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // With the default of 0 bytes nothing is written, but open() has already created the file, so
    // an empty index still exists on disk.
    file.write(QByteArray(bytes, 'x'));
    // The destructor of `file` flushes and closes it on return, so the full size is on disk before
    // the caller starts a deletion.
    return file.fileName();
  }

  // Declared ahead of the controller and the documents, so it is constructed before them and
  // destroyed after them.
  vantry::test::ScopedCacheHome cache;
  vantry::app::test::ControllerFixture controller;
  std::vector<std::shared_ptr<vantry::test::ShellDocument>> opened;
};

TEST_F(DeleteSearchIndexes, WithNoRepositoryOpenOnlyTheIndexFolderGoes) {
  AppDelegate delegate(*controller.controller);
  HeldAlerts alerts;
  const std::optional<QString> indexes = searchIndexRootDirectory();
  ASSERT_TRUE(indexes);
  // Stops the test before anything is deleted if the index root is not inside the test's own cache
  // folder.
  ASSERT_TRUE(indexes->startsWith(cache.path() + QLatin1Char('/')));
  const QString planted = plantIndexFile(*indexes);
  // A sibling of the index root: it would vanish if the deletion took the parent folder.
  const QString beside = QFileInfo(*indexes).absolutePath() + QStringLiteral("/beside");
  {
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  delegate.deleteSearchIndexes();
  EXPECT_FALSE(QFile::exists(planted));
  EXPECT_FALSE(QFileInfo::exists(*indexes));
  EXPECT_TRUE(QFile::exists(beside)) << "nothing outside the index folder";
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].style, platform::ui::Alert::Style::informational);
  EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Search Indexes Deleted"));
  // The whole text is compared, so this also proves that no sentence about open repositories
  // follows when none is open.
  EXPECT_EQ(alerts.shown[0].informativeText,
            QStringLiteral("1 search index was deleted, freeing %1.").arg(QLocale().formattedDataSize(0)));
}

// What went is told: how many indexes, and the bytes of their files; a
// link inside the folder is neither followed nor counted.
TEST_F(DeleteSearchIndexes, TheAlertSaysHowManyIndexesWentAndWhatTheyFreed) {
  HeldAlerts alerts;
  const std::optional<QString> indexes = searchIndexRootDirectory();
  ASSERT_TRUE(indexes);
  QTemporaryDir elsewhere;
  {
    QFile large(elsewhere.filePath(QStringLiteral("large")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 1,048,576 bytes against at most 3,000 planted ones: following the link would show at once in
    // the reported size.
    large.write(QByteArray(1 << 20, 'x'));
  }
  struct Case {
    const char* name;
    std::vector<int> folders;
    QString informative;
  };
  // Both cases add up to 3,000 bytes, so only the count and the wording differ. The folder of 0
  // bytes must still count as an index.
  const std::vector<Case> cases = {
      {"one index", {3000}, QStringLiteral("1 search index was deleted, freeing %1.")},
      {"three indexes", {1000, 2000, 0}, QStringLiteral("3 search indexes were deleted, freeing %1.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The deletion of the previous case took the root folder away, so each case makes it anew.
    ASSERT_TRUE(QDir().mkpath(*indexes));
    qint64 total = 0;
    for (size_t i = 0; i < c.folders.size(); ++i) {
      plantIndexFile(*indexes, QString::number(i), c.folders[i]);
      total += c.folders[i];
    }
    // The link goes into folder 0, which both cases have.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("large")),
                            *indexes + QStringLiteral("/0/linked.skindex")));
    // Emptied for each case, so that the one alert expected below belongs to this deletion.
    alerts.shown.clear();
    // The free function is called directly, because its returned count and bytes are checked as
    // well as the alert.
    const SearchIndexesSize deleted = deleteSearchIndexes(*controller.controller);
    EXPECT_EQ(deleted.indexes, int(c.folders.size()));
    EXPECT_EQ(deleted.bytes, total);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Search Indexes Deleted"));
    EXPECT_EQ(alerts.shown[0].informativeText, c.informative.arg(QLocale().formattedDataSize(total)));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("large"))));
  }
}

TEST_F(DeleteSearchIndexes, ALinkInTheFoldersPlaceGoesButNotWhatItPointsTo) {
  AppDelegate delegate(*controller.controller);
  const std::optional<QString> indexes = searchIndexRootDirectory();
  ASSERT_TRUE(indexes);
  // QFile::link() fails when the name is taken, so the path has to be free first.
  // removeRecursively() also returns true if there was no folder.
  ASSERT_TRUE(QDir(*indexes).removeRecursively());
  QTemporaryDir elsewhere;
  const QString precious = elsewhere.filePath(QStringLiteral("precious.txt"));
  {
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(elsewhere.path(), *indexes));
  HeldAlerts alerts;
  delegate.deleteSearchIndexes();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("There were no search indexes to delete."))
      << "what a link points to is no index of ours";
  // Asks about the link itself, since exists() would follow it and answer for the target.
  EXPECT_FALSE(QFileInfo(*indexes).isSymLink());
  EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(DeleteSearchIndexes, EveryOpenRepositoryIndexesAgainFromAnEmptyIndex) {
  AppDelegate delegate(*controller.controller);
  // Two repositories, as the application opens one document each: two
  // documents of one repository would share, and fight over, one index.
  const QString second = path(QStringLiteral("second"));
  ASSERT_TRUE(QDir().mkpath(second));
  // With -C, git works in the inner folder, so the commit below lands in a repository of its own.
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
    // read() may return before the repository is there, so the event loop runs until the
    // controller has one.
    ASSERT_TRUE(
        vantry::test::pumpMainUntil([&] { return made->repositoryController()->repository() != nullptr; }));
    ASSERT_NE(made->searchManager(), nullptr);
    // The deletion is handed only the controller, so a document has to be added there to be
    // reached. `opened` keeps it for TearDown.
    controller.controller->addDocument(made);
    opened.push_back(made);
  }
  ASSERT_EQ(controller.controller->documents().size(), 2u);
  // The starting point: without it, a rebuild that was already pending would pass the check after
  // the deletion.
  for (const auto& each : opened) EXPECT_FALSE(each->searchManager()->isRebuildPending());
  HeldAlerts alerts;
  delegate.deleteSearchIndexes();
  // Checked straight after the call, before the test runs the event loop again and a rebuild could
  // move on.
  for (const auto& each : opened) EXPECT_TRUE(each->searchManager()->isRebuildPending());
  ASSERT_EQ(alerts.shown.size(), 1u);
  // Only the ending is compared, so the test does not depend on how much the two documents had
  // indexed by then.
  EXPECT_TRUE(alerts.shown[0].informativeText.endsWith(
      QStringLiteral("Open repositories index their history again.")))
      << alerts.shown[0].informativeText.toStdString();
}

}  // namespace
