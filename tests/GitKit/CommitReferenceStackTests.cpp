/*
 * Builds a small repository with two commits, opens it as a document and checks which chip titles
 * a reference stack shows for a commit, and in what order. The extra references all sit on the
 * second commit, so the first serves as the empty case. Chips come from the document's reference
 * manager, which reads the repository while the main loop runs, so the tests pump until that state
 * has arrived before they compare titles. A stack reaches the manager through its window, so it
 * stays empty until that window belongs to a document.
 */
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/references/CommitReferenceStackView.h"
#include "GitKit/historyview/references/ReferenceChip.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

using namespace vantry;
using namespace vantry::test;

namespace {

// Keeps the order of the chips, so comparing the result checks their order as well as their names.
QStringList titles(const ReferenceStackView& view) {
  QStringList result;
  for (const ReferenceChip* chip : view.chips()) result.append(chip->title());
  return result;
}

// HEAD (main) also carries "topic", the tags v1 and v2 and origin/main.
class CommitReferenceStackTest : public RepositoryDocumentTest {
 protected:
  // The branch and tag commands name no commit and so land on HEAD, which is second by then. The
  // closing wait matters: a stack filled before the manager has read the references would show
  // only part of them.
  void SetUp() override {
    first = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("one"));
    second = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("two\n"), QStringLiteral("two"));
    repo.git({QStringLiteral("branch"), QStringLiteral("topic")});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    repo.git({QStringLiteral("tag"), QStringLiteral("v2")});
    // Writes the remote branch's ref directly, so no remote has to be set up or fetched from.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), second});
    document = openDocument(repo);
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto references = document->repositoryController()->referenceManager();
      return references && references->state().headCommit && references->tags(oid(second)).size() == 2 &&
             !references->remoteBranches(oid(second)).isEmpty();
    }));
  }

  // The window pointer is taken before the move, as made is empty afterwards. The caller only
  // borrows the window.
  RepositoryWindow* attachWindow() {
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    auto* window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    return window;
  }

  // Needs text that parses as an object id: the result is dereferenced without a check.
  static OID oid(const QString& sha) { return *OID::fromRawValue(sha); }

  GitRepo repo;
  QString first;
  QString second;
  std::shared_ptr<RepositoryDocument> document;
};

}  // namespace

TEST_F(CommitReferenceStackTest, ShowsHeadTagsThenLocalThenRemoteBranches) {
  RepositoryWindow* window = attachWindow();
  auto* view = new CommitReferenceStackView(window);
  view->setOid(oid(second));
  EXPECT_EQ(titles(*view),
            (QStringList{QStringLiteral("HEAD"), QStringLiteral("v1"), QStringLiteral("v2"),
                         QStringLiteral("main"), QStringLiteral("topic"), QStringLiteral("origin/main")}));
  // Remembers the chip object itself, since equal titles alone would not tell a kept chip from a
  // rebuilt one.
  const ReferenceChip* head = view->chips().first();
  view->setOid(oid(second));
  EXPECT_EQ(view->chips().first(), head) << "the same commit again rebuilds nothing";

  view->setOid(oid(first));
  EXPECT_TRUE(view->chips().isEmpty());
  // Fills the stack again so that the nullopt below has chips to clear; after first it was already
  // empty.
  view->setOid(oid(second));
  view->setOid(std::nullopt);
  EXPECT_TRUE(view->chips().isEmpty());
}

TEST_F(CommitReferenceStackTest, FollowsReferenceChangesOnceItsWindowHasTheDocument) {
  // A repository window that has no document yet.
  auto made = std::make_unique<RepositoryWindow>();
  auto* view = new CommitReferenceStackView(made.get());
  view->setOid(oid(second));
  EXPECT_TRUE(view->chips().isEmpty());
  EXPECT_FALSE(view->isObservingRefreshes());

  // No second setOid follows: the stack has kept its commit and fills itself once the document is
  // there.
  document->addRepositoryWindowController(std::make_unique<RepositoryWindowController>(std::move(made)));
  ASSERT_TRUE(pumpMainUntil([&] { return !view->chips().isEmpty(); }));
  // HEAD, two tags, two local branches and one remote branch: 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(titles(*view).size(), 6);
  ASSERT_TRUE(pumpMainUntil([&] { return view->isObservingRefreshes(); }));
  repo.git({QStringLiteral("tag"), QStringLiteral("v3")});
  document->refresh(RefreshTrigger::manual);
  const auto references = document->repositoryController()->referenceManager();
  // Waits for the manager first, then for the stack, so a failure tells which of the two missed
  // the tag.
  ASSERT_TRUE(pumpMainUntil([&] { return references->tags(oid(second)).size() == 3; }));
  EXPECT_TRUE(pumpMainUntil([&] { return titles(*view).contains(QStringLiteral("v3")); }));

  // Out of its window it stops listening.
  view->setParent(nullptr);
  EXPECT_FALSE(view->isObservingRefreshes());
  // Without a parent the view is no longer deleted with the window, so the test deletes it.
  delete view;
}

TEST_F(CommitReferenceStackTest, NamesTheSidesOfAConflictFirstWhenAsked) {
  // Side starts at first and rewrites the line that second also changed on main, so the merge
  // below cannot combine the two.
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side"),
            first});
  const QString theirs =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("side\n"), QStringLiteral("side"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  int exitCode = 0;
  repo.git({QStringLiteral("merge"), QStringLiteral("side")}, &exitCode);
  ASSERT_NE(exitCode, 0) << "the merge stops at the conflict";
  document->refresh(RefreshTrigger::manual);
  const auto conflicts = document->repositoryController()->conflictStatus();
  ASSERT_NE(conflicts, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] {
    return conflicts->state().theirCommit.has_value() &&
           !document->repositoryController()->referenceManager()->localBranches(oid(theirs)).isEmpty();
  }));

  RepositoryWindow* window = attachWindow();
  auto* ours = new CommitReferenceStackView(window);
  ours->setOid(oid(second));
  // Second still carries its tags and branches, so only the first two titles are compared.
  EXPECT_EQ(titles(*ours).mid(0, 2), (QStringList{QStringLiteral("OURS"), QStringLiteral("HEAD")}));
  auto* other = new CommitReferenceStackView(window);
  other->setOid(oid(theirs));
  EXPECT_EQ(titles(*other), (QStringList{QStringLiteral("THEIRS"), QStringLiteral("side")}));
  other->setIncludeConflictReferences(false);
  // The commit stays the same and setOid would rebuild nothing, so the stack is told to update
  // after the switch.
  other->updateReferences();
  EXPECT_EQ(titles(*other), QStringList{QStringLiteral("side")});
}
