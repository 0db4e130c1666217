/*
 * Compares what Repository reports about HEAD, running operations, ignore rules, item paths and
 * conflicts with what the git command has just done to a real repository. A test usually drives a
 * GitRepo into some state, opens it with Repository::make and then queries that one object, often
 * again after git or the object itself has moved HEAD. Methods prefixed unlocked run inside
 * withLock, which hands back the callback's result. Absent things such as an unborn HEAD or a
 * missing branch are expected as empty optionals, while an ID or name that cannot be resolved is
 * expected to throw LibGitError.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReflogEntry.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;

using vantry::test::S;

TEST(HeadState, ReportsTheOperationInProgress) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> start;
    RepositoryState expected;
  };
  // Receives the exit status of commands that are meant to stop halfway. The lambdas hold it by
  // reference, so it has to be declared before the cases and outlive them. Its value is not
  // checked: a command that ran through would leave the state normal and fail the comparison
  // below.
  int failing = 0;
  const std::vector<Case> cases = {
      {"clean", [](test::GitRepo&) {}, RepositoryState::normal},
      {"merge",
       [&](test::GitRepo& r) {
         r.git({S("merge"), S("main")}, &failing);
       },
       RepositoryState::merge},
      {"revert",
       [&](test::GitRepo& r) {
         // The extra commit rewrites f.txt once more, so undoing HEAD~1 collides with HEAD and the
         // revert stops. Reverting the tip itself would apply without a conflict and leave no
         // operation behind.
         r.commitFile(S("f.txt"), S("topic two\n"), S("topic again"));
         r.git({S("revert"), S("--no-edit"), S("HEAD~1")}, &failing);
       },
       RepositoryState::revert},
      {"cherry-pick",
       [&](test::GitRepo& r) {
         r.git({S("cherry-pick"), S("main")}, &failing);
       },
       RepositoryState::cherryPick},
      // git's merge backend marks every rebase as interactive.
      {"rebase (merge)",
       [&](test::GitRepo& r) {
         r.git({S("rebase"), S("--merge"), S("main")}, &failing);
       },
       RepositoryState::rebaseInteractive},
      {"rebase (interactive)",
       [&](test::GitRepo& r) {
         r.git({S("rebase"), S("-i"), S("main")}, &failing);
       },
       RepositoryState::rebaseInteractive},
      {"rebase (apply)",
       [&](test::GitRepo& r) {
         // The apply backend keeps its progress in .git/rebase-apply instead of .git/rebase-merge,
         // which is why this rebase is told apart from the two above.
         r.git({S("rebase"), S("--apply"), S("main")}, &failing);
       },
       RepositoryState::rebase},
      {"bisect",
       [](test::GitRepo& r) {
         // Needs no conflict: starting a bisect succeeds and its log file alone marks the
         // operation.
         r.git({S("bisect"), S("start")});
       },
       RepositoryState::bisect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    // Gives topic and main conflicting versions of f.txt, so the merge, cherry-pick and rebase
    // cases all stop. Every case gets a new repository because an unfinished operation would block
    // the next one.
    makeDivergedBranches(repo, S("topic"), 1);
    c.start(repo);
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
    EXPECT_EQ(repository->state(), c.expected);
    EXPECT_EQ(repository->withLock([&] { return repository->unlockedState(); }), c.expected);
  }
}

TEST(HeadState, StateValuesAndGroups) {
  // The twelve values 0 to 11 must survive the round trip unchanged; 12 and -1 are the nearest
  // values outside the range. The ASSERT keeps an empty optional from being dereferenced.
  for (int raw = 0; raw <= 11; ++raw) {
    ASSERT_TRUE(repositoryStateFromRawValue(raw));
    EXPECT_EQ(static_cast<int>(*repositoryStateFromRawValue(raw)), raw);
  }
  EXPECT_FALSE(repositoryStateFromRawValue(12));
  EXPECT_FALSE(repositoryStateFromRawValue(-1));

  // The ambiguous state counts as a rebase, the plain mailbox state does not.
  EXPECT_TRUE(isRebasing(RepositoryState::applyMailboxOrRebase));
  EXPECT_FALSE(isRebasing(RepositoryState::applyMailbox));
  EXPECT_FALSE(isRebasing(RepositoryState::cherryPick));
  // Replaying is the wider notion here: a cherry-pick replays commits without being a rebase,
  // while rebaseMerge also belongs to this group.
  EXPECT_TRUE(isReplayingCommits(RepositoryState::cherryPick));
  EXPECT_TRUE(isReplayingCommits(RepositoryState::rebaseMerge));
  for (RepositoryState state : {RepositoryState::normal, RepositoryState::merge, RepositoryState::bisect,
                                RepositoryState::applyMailbox}) {
    EXPECT_FALSE(isRebasing(state));
    EXPECT_FALSE(isReplayingCommits(state));
  }
}

TEST(HeadState, UnbornHeadGivesNothingAndIsLogged) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  // Started after the repository is opened, so that nothing logged while opening enters the count.
  test::LogCapture log;
  EXPECT_TRUE(repository->isHEADUnborn());
  EXPECT_FALSE(repository->isHEADDetached());
  EXPECT_FALSE(repository->head());
  EXPECT_FALSE(repository->headCommit());
  EXPECT_FALSE(repository->peeledCommit());
  // Counted at this point on purpose: the total covers only the calls above, three of which are
  // lookups that come back empty. Moving it below the next calls could change the number.
  EXPECT_EQ(log.libgitErrors().size(), 3u);
  EXPECT_FALSE(repository->currentBranch());
  EXPECT_FALSE(repository->detachedHEADDescription());
  EXPECT_FALSE(repository->firstHeadReflogEntry());
  // Looking a commit up by name throws where headCommit gives an empty optional, although both
  // fail for the same reason: the branch HEAD names has no commit yet.
  EXPECT_THROW(repository->commit(S("HEAD")), LibGitError);
}

TEST(HeadState, DetachedHeadAndHeadCommit) {
  test::GitRepo repo;
  const QString first = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const QString second = repo.commitFile(S("a.txt"), S("2\n"), S("two"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  EXPECT_FALSE(repository->isHEADDetached());
  EXPECT_FALSE(repository->isHEADUnborn());
  ASSERT_TRUE(repository->headCommit());
  EXPECT_EQ(repository->headCommit()->oid().rawValue(), second);

  // The already open object has to report the new HEAD without being reopened, and rev-parse
  // confirms that the change reached the disk.
  repository->withLock([&] { repository->unlockedSetHEADDetached(*OID::fromUnsafeRawValue(first)); });
  EXPECT_TRUE(repository->isHEADDetached());
  EXPECT_EQ(repository->headCommit()->oid().rawValue(), first);
  EXPECT_EQ(repo.git({S("rev-parse"), S("HEAD")}), first);

  // Well formed, so it parses into an OID; the failure must come from looking up an object that
  // does not exist.
  const OID missing = *OID::fromUnsafeRawValue(S("1234567890123456789012345678901234567890"));
  EXPECT_THROW(repository->withLock([&] { repository->unlockedSetHEADDetached(missing); }), LibGitError);
}

TEST(HeadState, IgnoreRulesAndItemPaths) {
  test::GitRepo repo;
  repo.commitFile(S(".gitignore"), S("*.log\nbuild/\n"), S("ignore"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  // None of these three files exists. The answer comes from the rules alone, and build/out.o is
  // ignored through the pattern for its folder.
  EXPECT_TRUE(repository->isIgnored(S("debug.log")));
  EXPECT_TRUE(repository->isIgnored(S("build/out.o")));
  EXPECT_FALSE(repository->isIgnored(S("main.c")));

  // Folder paths end in a slash and file paths do not, so names can be appended directly.
  const QString gitDir = repo.path() + S("/.git/");
  EXPECT_EQ(repository->workdirPath(), repo.path() + S("/"));
  EXPECT_EQ(repository->gitDirPath(), gitDir);
  EXPECT_EQ(repository->indexPath(), gitDir + S("index"));
  EXPECT_EQ(repository->configPath(), gitDir + S("config"));
  EXPECT_EQ(repository->modulesPath(), gitDir + S("modules/"));
  EXPECT_EQ(repository->gitDirURL(), QUrl::fromLocalFile(gitDir));
  // The common directory differs from the git directory only in a linked worktree, which this is
  // not.
  EXPECT_EQ(repository->commonDirURL(), QUrl::fromLocalFile(gitDir));

  // A bare repository has no working tree: that item gives none.
  test::GitRepo bareFolder(false);
  repo.git({S("init"), S("-q"), S("--bare"), bareFolder.path()});
  const std::shared_ptr<Repository> bare = Repository::make(bareFolder.url(), false);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->path(GIT_REPOSITORY_ITEM_WORKDIR));
  // A null and an empty QString compare equal, so this accepts either.
  EXPECT_EQ(bare->workdirPath(), QString());
  EXPECT_EQ(bare->gitDirPath(), bareFolder.path() + S("/"));
}

TEST(HeadState, AheadBehindCountsBothSides) {
  test::GitRepo repo;
  repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  repo.git({S("branch"), S("topic")});
  const QString mainTip = repo.commitFile(S("m.txt"), S("m\n"), S("main 1"));
  repo.git({S("checkout"), S("-q"), S("topic")});
  repo.commitFile(S("t.txt"), S("1\n"), S("topic 1"));
  const QString topicTip = repo.commitFile(S("t.txt"), S("2\n"), S("topic 2"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  // Topic has two commits main lacks and main has one topic lacks. The counts differ on purpose,
  // so that swapped sides would show up.
  const auto [ahead, behind] =
      repository->aheadBehind(*OID::fromUnsafeRawValue(topicTip), *OID::fromUnsafeRawValue(mainTip));
  EXPECT_EQ(ahead, 2u);
  EXPECT_EQ(behind, 1u);
  const OID missing = *OID::fromUnsafeRawValue(S("1234567890123456789012345678901234567890"));
  EXPECT_THROW(repository->aheadBehind(missing, *OID::fromUnsafeRawValue(mainTip)), LibGitError);
}

TEST(HeadState, CurrentBranchAndNewestReflogEntry) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const QString second = repo.commitFile(S("a.txt"), S("2\n"), S("two"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  ASSERT_TRUE(repository->head());
  EXPECT_EQ(repository->head()->oid().rawValue(), second);

  const std::optional<Branch> branch = repository->currentBranch();
  ASSERT_TRUE(branch);
  EXPECT_EQ(branch->name(), S("main"));
  EXPECT_FALSE(branch->isRemote());

  const std::optional<ReflogEntry> entry = repository->firstHeadReflogEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->updatedOID(), OID::fromUnsafeRawValue(second));
  // Git writes "commit: " and the subject for an ordinary commit, so this also tells the newest
  // entry from the first one.
  EXPECT_EQ(entry->message(), S("commit: two"));

  // HEAD still resolves to the same commit, but it no longer goes through a branch.
  repo.git({S("checkout"), S("-q"), S("--detach")});
  EXPECT_FALSE(repository->currentBranch());
}

TEST(HeadState, DetachedHeadDescriptions) {
  test::GitRepo repo;
  const QString tagged = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("tag"), S("v1.0.0")});
  // An annotated tag points to a tag object, not to the commit, so it has to be peeled before it
  // can match HEAD.
  repo.git({S("tag"), S("-a"), S("-m"), S("annotated"), S("v2.0.0")});
  // Moves main off the tagged commit, so the short IDs for a branch and for a tag differ.
  const QString later = repo.commitFile(S("a.txt"), S("2\n"), S("two"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  const QString shortTagged = S("Detached HEAD: ") + tagged.left(7);

  // On a branch the branch's reflog is read, which names no tag.
  EXPECT_EQ(repository->detachedHEADDescription(), S("Detached HEAD: ") + later.left(7));

  struct Case {
    const char* checkout;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"refs/tags/v1.0.0", S("Detached HEAD: refs/tags/v1.0.0")},
      {"refs/tags/v2.0.0", S("Detached HEAD: refs/tags/v2.0.0")},
      // A short name is no full reference name.
      {"v1.0.0", shortTagged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checkout);
    // Going back to main first makes each case start from the same place, and its checkout records
    // a fresh move to the name under test.
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.git({S("checkout"), S("-q"), S(c.checkout)});
    EXPECT_EQ(repository->detachedHEADDescription(), c.expected);
  }

  // The tag the message names is elsewhere than HEAD.
  repo.git({S("checkout"), S("-q"), S("refs/tags/v1.0.0")});
  // HEAD stays on the first commit while v1.0.0 now points to the second. The reflog message still
  // names the tag, so only comparing the two commits reveals that the name is out of date, and the
  // short ID is used.
  repo.git({S("tag"), S("-f"), S("v1.0.0"), later});
  EXPECT_EQ(repository->detachedHEADDescription(), shortTagged);
}

TEST(HeadState, FileConflicts) {
  test::GitRepo repo;
  makeDivergedBranches(repo, S("topic"), 1);
  repo.commitFile(S("clean.txt"), S("clean\n"), S("clean"));
  const QUrl conflicted = QUrl::fromLocalFile(repo.filePath(S("f.txt")));
  const QUrl clean = QUrl::fromLocalFile(repo.filePath(S("clean.txt")));
  EXPECT_FALSE(Repository::fileHasConflicts(conflicted));

  int status = 0;
  repo.git({S("merge"), S("main")}, &status);
  // Without a merge that really stopped, the expectations below would say nothing about conflicts.
  ASSERT_NE(status, 0);
  EXPECT_TRUE(Repository::fileHasConflicts(conflicted));
  EXPECT_FALSE(Repository::fileHasConflicts(clean));
  // This file was never created; a path unknown to the index has no conflict.
  EXPECT_FALSE(Repository::fileHasConflicts(QUrl::fromLocalFile(repo.filePath(S("untracked.txt")))));

  // A folder in which no repository was made: the answer is false, not an exception.
  test::GitRepo outside(false);
  outside.writeFile(S("loose.txt"), S("x"));
  EXPECT_FALSE(Repository::fileHasConflicts(QUrl::fromLocalFile(outside.filePath(S("loose.txt")))));
}
