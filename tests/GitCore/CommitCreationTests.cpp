/*
 * Checks which references move when a commit is created from the staged files, and how a failure
 * is reported. A helper stages everything with git, opens the repository and waits for the future
 * that createCommit returns. The tests then ask git where HEAD and main stand after a commit on a
 * branch, on a detached HEAD and in a new repository. The last test calls createCommit directly,
 * with signatures it cannot use.
 */
#include "GitCore/git/CommitCreation.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// Staging comes before opening, so the repository is opened on an index that already holds the
// changes. The call blocks until the commit is done, and `opened` hands the repository to a caller
// that needs it afterwards.
std::optional<Commit> commitStaged(test::GitRepo& repo, const QString& message,
                                   std::shared_ptr<Repository>* opened = nullptr) {
  repo.git({S("add"), S("-A")});
  const auto repository = Repository::make(repo.url(), false);
  if (opened) *opened = repository;
  QFuture<std::optional<Commit>> future = createCommit(repository, message);
  return future.result();
}

TEST(CommitCreationTests, CommitOnABranchMovesTheBranch) {
  test::GitRepo repo;
  const QString previous = repo.commitFile(S("a.txt"), S("one\n"), S("first"));
  repo.writeFile(S("a.txt"), S("two\n"));
  const QString message = S("Second commit\n\nWith a body\nof two lines.\n");
  std::shared_ptr<Repository> repository;
  const std::optional<Commit> commit = commitStaged(repo, message, &repository);
  ASSERT_TRUE(commit.has_value());

  EXPECT_EQ(repo.git({S("rev-parse"), S("refs/heads/main")}), commit->oid().rawValue());
  EXPECT_EQ(repo.git({S("symbolic-ref"), S("HEAD")}), S("refs/heads/main"));
  EXPECT_EQ(repo.git({S("rev-parse"), S("HEAD^")}), previous);
  EXPECT_EQ(repo.git({S("cat-file"), S("-p"), S("HEAD:a.txt")}), S("two"));
  EXPECT_EQ(commit->message(), message);
  // No signature was passed, so the author has to be the repository's default one.
  EXPECT_EQ(commit->author()->email(), repository->defaultSignature().email());
  // libgit2 logs the move with the summary; pointing the branch at the same
  // commit again adds no second entry.
  EXPECT_EQ(repo.git({S("reflog"), S("-1"), S("--format=%gs"), S("refs/heads/main")}),
            S("commit: Second commit"));
}

TEST(CommitCreationTests, DetachedHeadMovesHead) {
  test::GitRepo repo;
  const QString first = repo.commitFile(S("a.txt"), S("one\n"), S("first"));
  repo.git({S("checkout"), S("-q"), S("--detach")});
  repo.writeFile(S("a.txt"), S("detached\n"));
  const std::optional<Commit> commit = commitStaged(repo, S("on detached HEAD"));
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(repo.head(), commit->oid().rawValue());
  EXPECT_EQ(repo.git({S("rev-parse"), S("HEAD^")}), first);
  // The branch stays at the first commit, as HEAD alone moves on.
  EXPECT_EQ(repo.git({S("rev-parse"), S("refs/heads/main")}), first);
  int exitCode = 0;
  // git exits with an error here when HEAD is not a symbolic reference, which shows that it is
  // still detached.
  repo.git({S("symbolic-ref"), S("-q"), S("HEAD")}, &exitCode);
  EXPECT_NE(exitCode, 0);
}

TEST(CommitCreationTests, FirstCommitOfANewRepositoryStaysOnItsBranch) {
  test::GitRepo repo;
  repo.writeFile(S("a.txt"), S("one\n"));
  const std::optional<Commit> commit = commitStaged(repo, S("root"));
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(commit->parentCount(), 0);
  // Before the first commit HEAD names a branch that does not exist yet. The commit has to create
  // that branch, not leave HEAD pointing straight at the commit.
  EXPECT_EQ(repo.git({S("symbolic-ref"), S("HEAD")}), S("refs/heads/main"));
  EXPECT_EQ(repo.git({S("rev-parse"), S("main")}), commit->oid().rawValue());
}

TEST(CommitCreationTests, UnusableSignatureIsThrownThroughTheFuture) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("one\n"), S("first"));
  const QString before = repo.head();
  const auto repository = Repository::make(repo.url(), false);
  const Signature nobody(std::nullopt, std::nullopt, std::nullopt);
  QFuture<std::optional<Commit>> future = createCommit(repository, S("no author"), nobody, nobody);
  // The call above returns normally, and the error surfaces only when the future is waited for.
  // HEAD must not have moved by then.
  EXPECT_THROW(future.waitForFinished(), LibGitError);
  EXPECT_EQ(repo.head(), before);
}

}  // namespace
