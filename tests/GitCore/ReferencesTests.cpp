/*
 * Runs the reference and branch classes against scratch repositories that the git command line
 * sets up and changes, then compares their answers with git's own or with known ids. Some changes
 * are made while a Repository is already open, so those checks also show that lookups see outside
 * changes. Failures show in the LibGitError thrown or the empty result, and in places also in the
 * number of libgit2 errors caught by a LogCapture. Calls of the unlocked methods are wrapped in
 * withLock.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Remote.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace vantry;

namespace {

using vantry::test::S;

// EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a function that
// has a result. A failed open is reported here, and the caller still gets the null pointer.
std::shared_ptr<Repository> open(const test::GitRepo& repo) {
  std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  EXPECT_TRUE(repository);
  return repository;
}

// Sorted, so the tests do not rest on the order of a listing. The sort is case-sensitive:
// 'origin/HEADS' comes before 'origin/feature/x'.
QStringList names(const QList<Branch>& branches) {
  QStringList result;
  for (const Branch& branch : branches) result.append(branch.name());
  result.sort();
  return result;
}

}  // namespace

TEST(References, LookupCreateAndMove) {
  test::GitRepo repo;
  const QString first = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const QString second = repo.commitFile(S("a.txt"), S("2\n"), S("two"));
  const std::shared_ptr<Repository> repository = open(repo);

  const std::optional<Reference> main = repository->reference(S("refs/heads/main"));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->name(), S("refs/heads/main"));
  EXPECT_EQ(main->branchName(), S("main"));
  EXPECT_TRUE(main->isBranch());
  EXPECT_EQ(main->oid().rawValue(), second);
  EXPECT_EQ(main->shortName(), S("Ref: ") + second.left(7));
  EXPECT_EQ(main->commit()->oid().rawValue(), second);
  EXPECT_EQ(main->peeledCommit()->oid().rawValue(), second);

  const std::optional<Reference> created =
      repository->createReference(S("refs/heads/old"), *OID::fromUnsafeRawValue(first), S("made here"));
  ASSERT_TRUE(created);
  EXPECT_EQ(repo.git({S("rev-parse"), S("old")}), first);
  EXPECT_EQ(repo.git({S("reflog"), S("-1"), S("--format=%gs"), S("old")}), S("made here"));
  // force is off: an existing name fails.
  EXPECT_THROW(repository->createReference(S("refs/heads/old"), *OID::fromUnsafeRawValue(second), S("again")),
               LibGitError);

  // setTarget hands back a new Reference for the moved branch. The one it was called on still
  // answers with the first commit, so a caller must go on with the returned value.
  const std::optional<Reference> moved = created->setTarget(*OID::fromUnsafeRawValue(second), S("moved"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->oid().rawValue(), second);
  EXPECT_EQ(created->oid().rawValue(), first) << "the old value keeps its handle";
  EXPECT_EQ(repo.git({S("rev-parse"), S("old")}), second);

  // Captured from here on, so the failed creation above is not counted and the missing name must
  // log exactly one error.
  test::LogCapture log;
  try {
    repository->reference(S("refs/heads/missing"));
    ADD_FAILURE() << "a missing reference must throw";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), GIT_ENOTFOUND);
  }
  EXPECT_EQ(log.libgitErrors().size(), 1u);

  // HEAD is returned as the symbolic reference itself, not resolved to main. It therefore has no
  // branch name and cannot be given a commit as target.
  const std::optional<Reference> head = repository->reference(S("HEAD"));
  ASSERT_TRUE(head);
  EXPECT_THROW(head->branchName(), LibGitError) << "HEAD is no branch";
  EXPECT_THROW(head->setTarget(*OID::fromUnsafeRawValue(first), S("x")), LibGitError) << "HEAD is symbolic";
}

TEST(References, EqualityFollowsTheTargetOnly) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("branch"), S("other")});
  repo.git({S("symbolic-ref"), S("refs/heads/alias"), S("refs/heads/main")});
  const std::shared_ptr<Repository> repository = open(repo);

  const Reference main = *repository->reference(S("refs/heads/main"));
  const Reference other = *repository->reference(S("refs/heads/other"));
  const Reference head = *repository->reference(S("HEAD"));
  const Reference alias = *repository->reference(S("refs/heads/alias"));
  EXPECT_EQ(main, other);
  EXPECT_EQ(qHash(main), qHash(other));
  EXPECT_EQ(head.oid(), OID::zero());
  EXPECT_EQ(head, alias) << "every symbolic reference has the zero id";
  // A symbolic and a direct reference differ even where they lead to the same commit, since the
  // zero id is compared and not the peeled one.
  EXPECT_NE(head, main);
  EXPECT_EQ(head.shortName(), S("Ref: 0000000"));
  EXPECT_EQ(head.commit()->oid().rawValue(), commit) << "peeling follows the symbolic target";
}

// The main thread compares published states, which hold references and
// remotes: their names and targets never wait for a thread that holds the
// repository in a long read.
TEST(References, NamesAndTargetsAreReadWithoutTheLock) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("remote"), S("add"), S("origin"), S("https://example.com/r.git")});
  const std::shared_ptr<Repository> repository = open(repo);
  const Reference main = *repository->reference(S("refs/heads/main"));
  const Reference head = *repository->reference(S("HEAD"));
  const std::shared_ptr<Remote> origin = repository->remote(S("origin"));
  ASSERT_TRUE(origin);

  test::Gate release;
  std::atomic<bool> holding = false;
  // The flag is set inside the lock, so once it reads true the repository is held until the gate
  // opens.
  std::thread reader([&] {
    repository->withLock([&] {
      holding = true;
      release.wait();
    });
  });
  // Without this wait the reads below could finish before the lock is taken, and the test would
  // prove nothing.
  ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
  // Run on another thread so that a blocked read ends in a timeout here instead of hanging the
  // test before the gate opens.
  std::future<QStringList> answers = std::async(std::launch::async, [&] {
    return QStringList{main.name(), main.oid().rawValue(), head.name(),
                       main == head ? S("equal") : S("apart"), origin->name()};
  });
  // The outcome is stored, not asserted on the spot: ASSERT_TRUE leaves the test at once, while
  // the gate must first open and the reader be joined, or destroying the joinable std::thread
  // would end the process.
  const bool answered = answers.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  release.open();
  reader.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answers.get(), (QStringList{S("refs/heads/main"), commit, S("HEAD"), S("apart"), S("origin")}));
}

TEST(References, UnbornHead) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = open(repo);
  // With no commit yet, HEAD names a branch that does not exist. Looking it up works and gives the
  // zero id; following it to a commit is what fails.
  const std::optional<Reference> head =
      repository->withLock([&] { return repository->lookupReference(S("HEAD")); });
  ASSERT_TRUE(head);
  EXPECT_EQ(head->oid(), OID::zero());
  // An unborn HEAD is no peel of an object of another kind: still an error.
  test::LogCapture log;
  EXPECT_THROW(repository->withLock([&] { return head->peelToCommit(); }), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
  // A new branch starts at HEAD's commit, and here there is none.
  EXPECT_THROW(repository->createBranch(S("topic")), LibGitError);
}

TEST(Branches, ListsLocalAndRemoteBranches) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  test::LogCapture log;
  const std::shared_ptr<Repository> repository = open(repo);
  EXPECT_TRUE(repository->remoteBranchesExcludingHEAD().isEmpty());
  EXPECT_TRUE(log.libgitErrors().empty());

  repo.git({S("branch"), S("feature/x")});
  // origin/HEADS guards the filter: leaving out HEAD must compare the whole name, not a prefix.
  for (const char* name : {"origin/main", "origin/HEADS", "origin/feature/x"})
    repo.git({S("update-ref"), S("refs/remotes/") + S(name), S("HEAD")});
  repo.git({S("symbolic-ref"), S("refs/remotes/origin/HEAD"), S("refs/remotes/origin/main")});

  EXPECT_EQ(names(repository->localBranches()), QStringList({S("feature/x"), S("main")}));
  EXPECT_EQ(names(repository->withLock([&] { return repository->unlockedBranches(true); })),
            QStringList({S("origin/HEAD"), S("origin/HEADS"), S("origin/feature/x"), S("origin/main")}));
  const QList<Branch> remotes = repository->remoteBranchesExcludingHEAD();
  EXPECT_EQ(names(remotes), QStringList({S("origin/HEADS"), S("origin/feature/x"), S("origin/main")}));
  for (const Branch& branch : remotes) EXPECT_TRUE(branch.isRemote());

  // One pass lists both as the two listings do, packed and loose alike.
  repo.git({S("pack-refs"), S("--all")});
  // Made after packing, so each list mixes packed and loose references: three local names, and
  // four remote ones without origin/HEAD.
  repo.git({S("branch"), S("after-packing")});
  repo.git({S("update-ref"), S("refs/remotes/origin/after-packing"), S("HEAD")});
  const Repository::BranchLists lists = repository->branchLists();
  EXPECT_EQ(names(lists.local), names(repository->localBranches()));
  EXPECT_EQ(names(lists.local).size(), 3);
  EXPECT_EQ(names(lists.remote), names(repository->remoteBranchesExcludingHEAD()));
  EXPECT_EQ(names(lists.remote).size(), 4);
  EXPECT_TRUE(log.libgitErrors().empty());

  struct Case {
    const char* name;
    bool isRemote;
    const char* shortName;
  };
  // For a remote branch the text after the first slash is the short name, so 'origin/feature/x'
  // gives 'feature/x'; with nothing after the slash, or no slash, it is empty. A local name keeps
  // its slashes.
  for (const Case& c : std::vector<Case>{{"origin/feature/x", true, "feature/x"},
                                         {"feature/x", false, "feature/x"},
                                         {"origin/main", true, "main"},
                                         {"origin", true, ""},
                                         {"origin/", true, ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Branch(repository, S(c.name), c.isRemote).shortName(), S(c.shortName));
  }
}

TEST(Branches, UpstreamAheadBehindAndRemoteName) {
  test::GitRepo upstreamRepo;
  const QString base = upstreamRepo.commitFile(S("a.txt"), S("base\n"), S("base"));
  test::GitRepo repo(false);
  repo.git({S("clone"), S("-q"), upstreamRepo.path(), repo.path()});
  repo.git({S("config"), S("user.name"), S("Test User")});
  repo.git({S("config"), S("user.email"), S("user@example.com")});
  // Committed after the clone and then fetched, so origin/main is one commit past the shared base.
  // The three commits below are the local side, giving the pair (3, 1): ahead first, behind
  // second.
  upstreamRepo.commitFile(S("b.txt"), S("theirs\n"), S("theirs"));
  repo.git({S("fetch"), S("-q")});
  for (int i = 0; i < 3; ++i) repo.commitFile(S("c.txt"), QString::number(i), S("ours"));

  const std::shared_ptr<Repository> repository = open(repo);
  const Branch main(repository, S("main"), false);
  EXPECT_TRUE(main.isHead());
  const std::optional<Branch> upstream = main.upstream();
  ASSERT_TRUE(upstream);
  EXPECT_EQ(upstream->name(), S("origin/main"));
  EXPECT_TRUE(upstream->isRemote());
  EXPECT_FALSE(upstream->isHead());
  EXPECT_EQ(upstream->remoteName(), S("origin"));
  EXPECT_EQ(main.remoteName(), std::nullopt) << "a local branch has no remote name";
  const auto aheadBehind = main.aheadBehind();
  ASSERT_TRUE(aheadBehind);
  EXPECT_EQ(*aheadBehind, std::make_pair(size_t(3), size_t(1)));

  const std::optional<Branch> created = repository->createBranch(S("topic"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name(), S("topic"));
  EXPECT_FALSE(created->isRemote());
  EXPECT_EQ(created->commit()->oid().rawValue(), repo.head());
  EXPECT_THROW(repository->createBranch(S("topic")), LibGitError);

  test::LogCapture log;
  EXPECT_FALSE(created->upstream());
  EXPECT_FALSE(created->aheadBehind());
  EXPECT_TRUE(log.libgitErrors().empty()) << "a branch without an upstream is no error";

  // A second remote fetching into its own folder leaves the branch origin's;
  // one fetching into origin's too makes it no remote's.
  repo.git({S("remote"), S("add"), S("mirror"), upstreamRepo.path()});
  // The default refspec of mirror writes to refs/remotes/mirror/, so origin's alone covers
  // origin/main.
  EXPECT_EQ(upstream->remoteName(), S("origin"));
  repo.git({S("config"), S("--add"), S("remote.mirror.fetch"), S("+refs/heads/*:refs/remotes/origin/*")});
  log.clear();
  EXPECT_EQ(upstream->remoteName(), std::nullopt);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
  repo.git({S("remote"), S("remove"), S("mirror")});

  repo.git({S("remote"), S("remove"), S("origin")});
  // The reference exists but no remote's refspec leads to it, so the lookup of its remote logs one
  // error and answers nothing.
  repo.git({S("update-ref"), S("refs/remotes/gone/main"), base});
  log.clear();
  EXPECT_EQ(Branch(repository, S("gone/main"), true).remoteName(), std::nullopt);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(Branches, DeletedBranchAnswersNothing) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("branch"), S("gone")});
  const std::shared_ptr<Repository> repository = open(repo);
  const Branch gone(repository, S("gone"), false);
  // Shows that the branch was there, so the empty answers below come from its deletion. The same
  // object answers differently afterwards, so it must look the name up anew.
  ASSERT_TRUE(gone.reference());
  repo.git({S("branch"), S("-D"), S("gone")});
  test::LogCapture log;
  EXPECT_FALSE(gone.reference());
  EXPECT_FALSE(gone.commit());
  EXPECT_FALSE(gone.isHead());
  EXPECT_FALSE(gone.upstream());
  EXPECT_EQ(gone, Branch(nullptr, S("gone"), true)) << "branches compare by name alone";
  EXPECT_EQ(qHash(gone), qHash(Branch(nullptr, S("gone"), true)));
}
