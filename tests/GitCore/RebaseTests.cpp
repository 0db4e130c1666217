/*
 * Checks what Repository::rebase() answers while an operation is left unfinished in the
 * repository: the progress of a merge-based rebase, nothing in states that are no rebase, and an
 * error for the kinds of rebase it can't open. Each case builds diverged branches with three
 * commits, starts a real operation and confirms the resulting state before it asks for the rebase.
 * The merge-based case goes through libgit2 directly, the others through the git command.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Rebase.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;

namespace {

using vantry::test::S;

// Starts a merge-based rebase of feature onto main the way libgit2 writes
// one (git's own merge backend marks every rebase interactive) and applies
// its first operation when `step` is set.
void startLibGitRebase(const test::GitRepo& repo, bool step) {
  git_repository* raw = nullptr;
  ASSERT_EQ(git_repository_open(&raw, repo.path().toUtf8().constData()), 0);
  // The handle takes over right after the open succeeded, so a later failed ASSERT, which returns
  // from this function, still frees the repository. Handles are released in reverse order, the
  // rebase before its repository.
  LibGitHandle<git_repository> repository(raw);
  git_reference* featureRef = nullptr;
  git_reference* mainRef = nullptr;
  ASSERT_EQ(git_reference_lookup(&featureRef, raw, "refs/heads/feature"), 0);
  ASSERT_EQ(git_reference_lookup(&mainRef, raw, "refs/heads/main"), 0);
  LibGitHandle<git_reference> feature(featureRef), main(mainRef);
  git_annotated_commit* branch = nullptr;
  git_annotated_commit* upstream = nullptr;
  ASSERT_EQ(git_annotated_commit_from_ref(&branch, raw, featureRef), 0);
  LibGitHandle<git_annotated_commit> branchOwner(branch);
  ASSERT_EQ(git_annotated_commit_from_ref(&upstream, raw, mainRef), 0);
  LibGitHandle<git_annotated_commit> upstreamOwner(upstream);
  git_rebase_options options = GIT_REBASE_OPTIONS_INIT;
  git_rebase* rebase = nullptr;
  // With no separate onto commit, libgit2 rebases onto the upstream, here main. The progress is
  // written to the git directory, so the rebase stays in progress after the handles are freed.
  ASSERT_EQ(git_rebase_init(&rebase, raw, branch, upstream, nullptr, &options), 0);
  LibGitHandle<git_rebase> rebaseOwner(rebase);
  if (step) {
    git_rebase_operation* operation = nullptr;
    // Moves to the first operation and applies its changes without committing them, which leaves
    // the rebase at index 0.
    ASSERT_EQ(git_rebase_next(&operation, rebase), 0);
  }
}

}  // namespace

TEST(Rebase, MergeRebaseProgress) {
  for (bool step : {false, true}) {
    SCOPED_TRACE(step ? "in its first operation" : "before the first operation");
    test::GitRepo repo;
    makeDivergedBranches(repo, S("feature"), 3);
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    startLibGitRebase(repo, step);
    // A failed ASSERT in the helper ends only the helper, so this check also stops the test when
    // the rebase was not set up. The repository was opened before the rebase began, so its state
    // must reflect what happened since.
    ASSERT_EQ(repository->state(), RepositoryState::rebaseMerge);

    const std::optional<Rebase> rebase = repository->rebase();
    ASSERT_TRUE(rebase);
    // The count is the total and not what remains, so it is 3 both before and during the first
    // operation.
    EXPECT_EQ(rebase->operationCount(), 3);
    // The index counts from 0, and -1 means that no operation has begun.
    EXPECT_EQ(rebase->currentOperationIndex(), step ? 0 : -1);
    EXPECT_EQ(rebase->origHeadName(), S("refs/heads/feature"));
    EXPECT_TRUE(rebase->ontoName());
    EXPECT_EQ(rebase->name(), S("Rebasing\u2026"));
    EXPECT_FALSE(rebase->peeledCommit());
    // The unlocked accessors are called with the repository's lock held and must give the same
    // answers as the locking ones.
    repository->withLock([&] {
      EXPECT_EQ(rebase->unlockedOperationCount(), 3);
      EXPECT_EQ(rebase->unlockedOrigHeadName(), S("refs/heads/feature"));
    });
  }
}

TEST(Rebase, OpensOnlyInRebaseStates) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> start;
    RepositoryState state;
    bool throws;
  };
  // Takes the exit codes of the git commands below. It is not checked, because the state assertion
  // shows whether the operation really stopped midway.
  int failing = 0;
  const std::vector<Case> cases = {
      {"normal", [](test::GitRepo&) {}, RepositoryState::normal, false},
      {"apply mailbox",
       [&](test::GitRepo& r) {
         const QString patch = r.git({S("format-patch"), S("-1"), S("--stdout"), S("main")});
         // Kept inside the git directory so that the patch doesn't show up as an untracked file.
         r.writeFile(S(".git/mbox.patch"), patch + S("\n"));
         r.git({S("am"), r.filePath(S(".git/mbox.patch"))}, &failing);
       },
       RepositoryState::applyMailbox, false},
      {"interactive (git's merge backend)",
       [&](test::GitRepo& r) {
         r.git({S("rebase"), S("--merge"), S("main")}, &failing);
       },
       RepositoryState::rebaseInteractive, true},
      {"patch application",
       [&](test::GitRepo& r) {
         r.git({S("rebase"), S("--apply"), S("main")}, &failing);
       },
       RepositoryState::rebase, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    makeDivergedBranches(repo, S("feature"), 3);
    c.start(repo);
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    ASSERT_EQ(repository->state(), c.state);
    // Created after the state check, so it counts only what rebase() itself logs: one libgit2
    // error when it throws, none when it answers nothing.
    test::LogCapture log;
    if (c.throws) {
      EXPECT_THROW(repository->rebase(), LibGitError);
      EXPECT_EQ(log.libgitErrors().size(), 1u);
    } else {
      EXPECT_FALSE(repository->rebase());
      EXPECT_TRUE(log.libgitErrors().empty());
    }
  }
}
