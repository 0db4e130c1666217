/*
 * Tests how a diff container in a repository window follows the document of that window. The link
 * is attached to the container first; once the view sits in a window registered with
 * RepositoryWindowManager, changes to the document's diff context and selected paths reach the
 * container. In the other direction, clearing the file selection in the container writes back to
 * the document, but just for the kind of content shown.
 */
#include "GitKit/diffview/DiffTextContainerView.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/CommitDiffTextContainerContext.h"
#include "GitKit/document/DiffTextContainerLink.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/GitKit/SilentTransport.h"

#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;

namespace {

// Shows commits; its text is not looked at here.
class CommitKindContent : public DiffTextViewController {
 public:
  using DiffTextViewController::DiffTextViewController;
  // Tells the container which kind is on show, and so whose selection clearFileSelection()
  // empties.
  std::optional<DiffContext> diffContext() const override { return DiffContext::commit; }

 protected:
  std::shared_ptr<DiffTextController> makeDiffTextController() override { return nullptr; }
};

// A container in a window of a repository document, linked to it.
class DiffTextContainerLinkTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    repo.commitFile(S("a.txt"), S("a\n"), S("base"));
    document = openDocument(repo);
    // Linked while the view has no window yet, so the document has to be found later, after the
    // layout and setController() below have tied the two together.
    DiffTextContainerLink::attach(container);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(container.view());
    RepositoryWindowManager::shared().setController(&window, document->repositoryController());
  }

  // Members are destroyed in reverse order: the container goes before the window and transport,
  // and the repository goes last, after the fixture has let go of its document.
  GitRepo repo;
  std::shared_ptr<RepositoryDocument> document;
  SilentTransport transport;
  QWidget window;
  DiffTextContainerViewController container;
};

}  // namespace

TEST_F(DiffTextContainerLinkTest, TheContextFollowsTheDocumentIntoCommits) {
  document->setDiffContext(DiffContext::workspace);
  EXPECT_EQ(container.context(), nullptr) << "the working copy has no banner here";

  document->setDiffContext(DiffContext::commit);
  const std::shared_ptr<DiffTextContainerContext> commits = container.context();
  ASSERT_NE(dynamic_cast<CommitDiffTextContainerContext*>(commits.get()), nullptr);
  EXPECT_EQ(container.context(), commits) << "made once";
  // Another kind keeps the one made; back in commits it is made again.
  document->setDiffContext(DiffContext::workspace);
  EXPECT_EQ(container.context(), commits);
  document->setDiffContext(DiffContext::commit);
  EXPECT_EQ(container.context(), commits);

  // The picked paths of commits, repeats dropped.
  std::vector<QStringList> delivered;
  // Held in a variable so that the subscription lasts until the end of the test.
  const platform::Subscription paths = commits->selectedPathsPublisher()->subscribe(
      [&](const QStringList& value) { delivered.push_back(value); });
  document->setSelectedRelativePaths(
      {{DiffContext::commit, {S("a.txt")}}, {DiffContext::workspace, {S("b")}}});
  // Drops the workspace entry but leaves the commit paths as they were, so nothing new is
  // delivered. The two values expected are the empty list sent on subscribing and {a.txt} from the
  // first selection.
  document->setSelectedRelativePaths({{DiffContext::commit, {S("a.txt")}}});
  EXPECT_EQ(delivered, (std::vector<QStringList>{{}, {S("a.txt")}}));
  EXPECT_TRUE(commits->diffResultPublisher().has_value());
}

TEST_F(DiffTextContainerLinkTest, ShowingAllFilesEmptiesTheShownKindOnly) {
  container.setContentViewController(std::make_shared<CommitKindContent>(transport));
  document->setSelectedRelativePaths(
      {{DiffContext::commit, {S("a.txt")}}, {DiffContext::workspace, {S("b")}}});
  container.clearFileSelection();
  // The commit entry stays in the map with an empty list, and the workspace paths are untouched.
  EXPECT_EQ(document->selectedRelativePaths(),
            (SelectedRelativePaths{{DiffContext::commit, {}}, {DiffContext::workspace, {S("b")}}}));

  // Out of the window nothing is found, and nothing changes.
  document->setSelectedRelativePaths({{DiffContext::commit, {S("a.txt")}}});
  // Without a parent the view no longer belongs to the registered window, so the link can't reach
  // the document and the selection must survive the second clear.
  container.view()->setParent(nullptr);
  container.clearFileSelection();
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), QStringList{S("a.txt")});
}
