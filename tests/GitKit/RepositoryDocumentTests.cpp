/*
 * Checks the life of a document from its first read to its closing: opening a repository once,
 * presenting or throwing the errors met on the way, announcing refreshes and commit messages, and
 * opening the files a diff names. Reading only queues the opening, so tests pump the main loop
 * until the repository or an alert appears; the opening methods are called directly where the
 * exception itself is to be seen. Once closed, a document has let go of its bookmark and reports
 * no more history damage.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Process.h"
#include "GitKit/document/OursTheirsSelections.h"
#include "GitKit/document/PermissionError.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/common/Unprivileged.h"

#include <QFile>

using namespace vantry;
using namespace vantry::test;

TEST_F(RepositoryDocumentTest, ReadingReturnsBeforeTheOpenWhichSetsUpOnce) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  std::shared_ptr<RepositoryDocument> document = makeDocument(repo.url());
  // Still null, because the opening is queued and the main loop has not run since the read.
  EXPECT_EQ(document->repositoryController()->repository(), nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  EXPECT_NE(list, nullptr);
  EXPECT_NE(document->oursTheirsSelections(), nullptr);
  EXPECT_NE(document->revWalk(), nullptr);

  document->read(repo.url(), kRepoType);
  ASSERT_TRUE(pumpMainPastQueuedWork()) << "the queued open has run";
  // The same list object as before: a second read must not replace what the first one set up.
  EXPECT_EQ(document->commitList(), list);
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(RepositoryDocumentTest, OpeningFailuresArePresentedAndLeaveTheDocumentWithoutSetUp) {
  GitRepo fresh;  // no commit, so no index yet
  GitRepo notARepository(false);
  struct Case {
    const char* name;
    QUrl url;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"a fresh repository without index", fresh.url(), true},
      {"a folder that is no repository", notARepository.url(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The alerts belong to the fixture, so those of an earlier case would be counted in this one.
    alerts.shown.clear();
    std::shared_ptr<RepositoryDocument> document = makeDocument(c.url);
    // Stops on either outcome, repository or alert, so a wrong one fails in the checks below
    // without waiting for the timeout.
    pumpMainUntil([&] { return document->repositoryController()->repository() || !alerts.shown.empty(); });
    EXPECT_EQ(document->repositoryController()->repository() != nullptr, c.opens);
    EXPECT_EQ(alerts.shown.size(), c.opens ? 0u : 1u);
    EXPECT_EQ(document->commitList() != nullptr, c.opens);
  }
}

TEST_F(RepositoryDocumentTest, AccessCheckAndLenientOpening) {
  GitRepo notARepository(false);
  auto document = std::make_shared<RepositoryDocument>();
  // A missing URL is reported as a lack of permission, not as a missing repository.
  EXPECT_THROW(document->openRepository(std::nullopt, false, false), PermissionError);
  EXPECT_THROW(document->openRepositoryIfNeeded(notARepository.url(), false, false), std::exception);
  // The last argument makes the opening lenient: the same folder now gives no exception, and still
  // no repository.
  EXPECT_NO_THROW(document->openRepositoryIfNeeded(notARepository.url(), false, true));
  EXPECT_EQ(document->repositoryController()->repository(), nullptr);
}

TEST_F(RepositoryDocumentTest, UnreadableIndexIsAPermissionError) {
  // File permissions do not bind the superuser, to whom the index would stay readable.
  VANTRY_TEST_AS_UNPRIVILEGED_USER();
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  // An empty set of permissions takes reading away from the owner too.
  QFile::setPermissions(repo.filePath(QStringLiteral(".git/index")), QFileDevice::Permissions());
  auto document = std::make_shared<RepositoryDocument>();
  EXPECT_THROW(document->openRepositoryIfNeeded(repo.url(), false, false), PermissionError);
  EXPECT_EQ(document->commitList(), nullptr);
}

TEST_F(RepositoryDocumentTest, RepositoryUrlBeforeOpeningIsTheEnclosingWorkTree) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("dir/a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  auto document = std::make_shared<RepositoryDocument>();
  EXPECT_EQ(document->repositoryURL(), std::nullopt);
  // The URL names a file in a subfolder, yet the answer is the root of the work tree. It is found
  // without opening the repository, and that is enough to make a Git process.
  document->setFileUrl(QUrl::fromLocalFile(repo.filePath(QStringLiteral("dir/a.txt"))));
  EXPECT_EQ(document->repositoryURL(), repo.url());
  ASSERT_TRUE(document->gitProcess({QStringLiteral("status")}).has_value());
}

TEST_F(RepositoryDocumentTest, OnlyTheFirstBookmarkIsKeptUntilClose) {
  auto document = std::make_shared<RepositoryDocument>();
  auto first = std::make_shared<BookmarkManager::Bookmark>(QStringLiteral("/a"), QByteArray("1"),
                                                           std::weak_ptr<BookmarkStore>());
  auto second = std::make_shared<BookmarkManager::Bookmark>(QStringLiteral("/b"), QByteArray("2"),
                                                            std::weak_ptr<BookmarkStore>());
  document->keepRepositoryBookmark(first);
  // Has no effect while a bookmark is held; the first stays until the document closes.
  document->keepRepositoryBookmark(second);
  EXPECT_EQ(document->repositoryBookmark(), first);
  document->close();
  EXPECT_EQ(document->repositoryBookmark(), nullptr);
}

// A history load still under way when its document closes may meet the
// repository removed since: a closed document tells nobody.
TEST_F(RepositoryDocumentTest, HistoryDamageIsToldOnceAndNeverAfterClosing) {
  const auto document = std::make_shared<RepositoryDocument>();
  const LibGitError damage(-1, QStringLiteral("reference 'HEAD' not found"));
  document->historyCouldNotBeRead(damage);
  document->historyCouldNotBeRead(damage);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().informativeText, *damage.message());
  document->close();
  // A different error from the first, so the silence comes from the closing and not from the check
  // for repeats.
  document->historyCouldNotBeRead(LibGitError(-3, QStringLiteral("object not found")));
  EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(RepositoryDocumentTest, RefreshCentrePostsWithTheDocumentAndThrottlesItsPublisher) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  // A second document on the same repository. Its refreshes must not reach the first one's
  // subscribers, as notifications are told apart by the document's object and not by the
  // repository.
  std::shared_ptr<RepositoryDocument> other = openDocument(repo);
  NotificationLog log({QStringLiteral("com.quendar.larkspan.programmatic-notification")},
                      document->notificationObject());
  // Without arguments the refresh is programmatic and delivered before the call returns, so no
  // pumping is needed.
  document->refresh();
  EXPECT_EQ(log.received.size(), 1u);

  std::vector<QString> delivered;
  const platform::Subscription subscription = document->refreshPublisher(RefreshTrigger(1 | 4 | 8 | 128))
                                                  .subscribe([&](const platform::Notification& notification) {
                                                    delivered.push_back(notification.name);
                                                  });
  other->refresh(RefreshTrigger::manual, RefreshContext::manual);
  EXPECT_TRUE(delivered.empty());
  document->refresh(RefreshTrigger::manual, RefreshContext::manual);
  document->refresh(RefreshTrigger::fileStatusChange, RefreshContext::manual);
  document->refresh(RefreshTrigger::referencesChange, RefreshContext::manual);
  // The file status change in between is not one of the subscription's.
  ASSERT_TRUE(pumpMainUntil([&] { return delivered.size() >= 2; }));
  // The wait ends at two or more, so an extra delivery in the same run of the loop shows here.
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered.front(), QStringLiteral("com.quendar.larkspan.manual-notification"));
  EXPECT_EQ(delivered.back(), QStringLiteral("com.quendar.larkspan.references-change-notification"));

  bool emptyDelivered = false;
  const platform::Subscription none =
      document->refreshPublisher(RefreshTrigger()).subscribe([&](const platform::Notification&) {
        emptyDelivered = true;
      });
  // A subscription to every trigger gets the same refresh.
  bool everyDelivered = false;
  const platform::Subscription every =
      document->refreshPublisher(RefreshTrigger(2047)).subscribe([&](const platform::Notification&) {
        everyDelivered = true;
      });
  document->refresh(RefreshTrigger(2047), RefreshContext::manual);
  // A delivery that should not happen cannot be waited for, so the arrival at the full
  // subscription serves as the sign that the refresh has gone out.
  ASSERT_TRUE(pumpMainUntil([&] { return everyDelivered; }));
  EXPECT_FALSE(emptyDelivered);
}

TEST_F(RepositoryDocumentTest, MessageDidChangeCarriesTheFirstCommitMessage) {
  GitRepo repo;
  const QString sha =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("the subject"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  NotificationLog log({QStringLiteral("com.quendar.GitKit.MessageDidChange")},
                      document->notificationObject());
  document->messageDidChange();
  EXPECT_TRUE(log.received.empty());  // posted later, from the main queue
  ASSERT_TRUE(pumpMainUntil([&] { return log.received.size() == 1; }));
  // No changeset is selected yet, so the message is there but empty, which differs from the
  // nullopt that a notification of another name gives.
  EXPECT_EQ(notificationMessage(log.received.back()), QString());

  // Selecting a commit is enough to have its message posted; messageDidChange is not called again
  // here.
  document->selectChangeset(Changeset::forCommit(commit(*document, sha)));
  ASSERT_TRUE(pumpMainUntil([&] { return log.received.size() == 2; }));
  // Git ends a commit message with a newline, hence the trimming.
  EXPECT_EQ(notificationMessage(log.received.back())->trimmed(), QStringLiteral("the subject"));
  EXPECT_EQ(notificationMessage(platform::Notification{QStringLiteral("other"), nullptr, {}}), std::nullopt);
}

TEST_F(RepositoryDocumentTest, OpeningItemsOfADiffStaysInsideTheRepository) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  QTemporaryDir outside;
  // The link's name lies inside the repository but leads out of it, which the text of a path such
  // as link-out/f.txt does not show.
  ASSERT_TRUE(QFile::link(outside.path(), repo.filePath(QStringLiteral("link-out"))));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  RecordingWorkspace workspace;
  document->open({QStringLiteral("a.txt"), QStringLiteral("../outside.txt"), QStringLiteral("/etc/passwd"),
                  QStringLiteral("dir/../../x"), QStringLiteral("link-out/f.txt"), QStringLiteral(".")});
  // Of the six paths only a.txt is opened. dir/../../x comes to ../x, one level above the root,
  // and the single dot is the repository folder itself, which is not opened either.
  EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl::fromLocalFile(repo.filePath(QStringLiteral("a.txt")))});
}
