/*
 * Checks what a repository document passes on to its commit list and to its listeners. The first
 * test opens a real repository and follows the selected source item from the document into the
 * list. The second uses a document without a repository, so it covers the notifications, the
 * publisher of commit paths and the calls that then have to do nothing.
 */
#include "GitCore/history/CommitListFacade.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

using namespace vantry;
using namespace vantry::test;

TEST_F(RepositoryDocumentTest, TheCommitListFollowsTheSelectedSourceItem) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  const std::shared_ptr<CommitListFacade> list = document->commitList();
  ASSERT_NE(list, nullptr);
  // The initial `none` item reached the list when the document set up.
  ASSERT_TRUE(list->selectedSourceItem().has_value());
  EXPECT_EQ(*list->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::None{}));

  const SelectedSourceItem search(SelectedSourceItem::Search{nullptr});
  document->setSelectedSourceItem(search);
  EXPECT_EQ(list->selectedSourceItem(), search);
  document->setSelectedSourceItem(std::nullopt);  // not handed on
  EXPECT_EQ(list->selectedSourceItem(), search);
  // The document has no selected item at this point, so the reload itself puts the list back to
  // `None`; the search does not survive it.
  document->reloadCommitList(0);
  EXPECT_EQ(list->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::None{}));

  EXPECT_TRUE(document->commitDiffResultPublisher().has_value());
}

TEST_F(RepositoryDocumentTest, ContextNotificationsAndCommitPaths) {
  auto document = std::make_shared<RepositoryDocument>();
  NotificationLog log({QStringLiteral("com.quendar.GitKit.commitListDidChange"),
                       QStringLiteral("com.quendar.GitKit.searchProgressDidChange")},
                      document->notificationObject());
  document->postCommitListDidChange(false);
  document->postSearchProgressDidChange();
  // Has to stop the test on failure, because `front()` and `back()` below are undefined on an
  // empty container.
  ASSERT_EQ(log.received.size(), 2u);
  ASSERT_TRUE(log.received.front().userInfo.contains(QStringLiteral("shouldScrollToTop")));
  EXPECT_FALSE(log.received.front().userInfo.value(QStringLiteral("shouldScrollToTop")).toBool());
  EXPECT_TRUE(log.received.back().userInfo.isEmpty());

  std::vector<QStringList> commitPaths;
  // Declared after `commitPaths`, so it is destroyed before the vector that its callback writes
  // to.
  const platform::Subscription subscription = document->commitRelativePathsPublisher().subscribe(
      [&](const QStringList& paths) { commitPaths.push_back(paths); });
  SelectedRelativePaths paths;
  paths[DiffContext::workspace] = QStringList{QStringLiteral("w.txt")};
  document->setSelectedRelativePaths(paths);
  paths[DiffContext::commit] = QStringList{QStringLiteral("c.txt")};
  document->setSelectedRelativePaths(paths);
  // Subscribing and two selections yield just two values, the empty list and then c.txt: choosing
  // w.txt in the workspace context leaves the commit paths as they were and is not reported as a
  // change.
  EXPECT_EQ(commitPaths, (std::vector<QStringList>{{}, {QStringLiteral("c.txt")}}));

  // Nothing to reload without a repository.
  document->reloadCommitList(0);
  document->makeCommitList();
  EXPECT_EQ(document->commitList(), nullptr);
}
