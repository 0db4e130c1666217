/*
 * Checks commits and what is derived from them against a small real repository with one merge,
 * using git's own output as the expected value where possible. SetUp builds the history root, then
 * side and mainTip both on root, then merge with parents mainTip and side, and only then opens the
 * Repository. Commits are looked up by id or expression and questioned about parents, signatures,
 * trees, merges and checkout. Wrappers and changesets built from them are checked for equality,
 * hashing and the blobs they give.
 */
#include "GitCore/git/Blob.h"
#include "GitCore/git/Changeset.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// The result is dereferenced unchecked, so the text must be a well-formed id.
OID oidOf(const QString& text) { return *OID::fromUnsafeRawValue(text); }

// A file that cannot be opened reads as empty, so expectations should name content that is not
// empty.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A root commit, a side branch and a merge of it into main.
class CommitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = repo.commitFile(S("a.txt"), S("a\n"), S("\n\nroot message\n\nbody\n"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
    side = repo.commitFile(S("b.txt"), S("b\n"), S("side"));
    repo.git({S("checkout"), S("-q"), S("main")});
    mainTip = repo.commitFile(S("c.txt"), S("c\n"), S("main"));
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge side"), S("side")});
    merge = repo.head();
    // An annotated tag is an object of its own, so "v1" has to be followed from the tag to the
    // commit it names.
    repo.git({S("tag"), S("-a"), S("-m"), S("annotated"), S("v1"), root});
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
  }

  test::GitRepo repo;
  QString root, side, mainTip, merge;
  std::shared_ptr<Repository> repository;
};

}  // namespace

TEST_F(CommitFixture, LooksCommitsUpByIdAndExpression) {
  const std::optional<Commit> byId = repository->commit(oidOf(merge));
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->oid().rawValue(), merge);
  EXPECT_EQ(byId->repository(), repository);

  struct Case {
    const char* expression;
    QString expected;
  };
  // HEAD~1 follows the first parent, which is main's old tip; HEAD^2 picks the second parent, the
  // merged branch.
  const std::vector<Case> cases = {
      {"HEAD", merge}, {"side", side}, {"v1", root}, {"HEAD~1", mainTip}, {"HEAD^2", side},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::optional<Commit> commit = repository->commit(S(c.expression));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->oid().rawValue(), c.expected);
  }
  // Nine leading digits are enough to name a commit, as on git's command line.
  EXPECT_EQ(repository->commit(side.left(9))->oid().rawValue(), side);

  try {
    // Well formed, but no object has this id, so the failure is "not found" and not a parse error.
    repository->commit(oidOf(S("1234567890123456789012345678901234567890")));
    FAIL() << "no error thrown";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), GIT_ENOTFOUND);
  }
  EXPECT_THROW(repository->commit(S("no-such-branch")), LibGitError);
  // A tree id names no commit.
  EXPECT_THROW(repository->commit(oidOf(repo.git({S("rev-parse"), S("HEAD^{tree}")}))), LibGitError);
  // The lookups that threw must have released the repository lock too.
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
}

TEST_F(CommitFixture, ReadsMessageDateSignaturesAndNames) {
  const Commit commit = *repository->commit(oidOf(root));
  // The blank lines that SetUp puts before the subject are not part of the message read back.
  EXPECT_EQ(commit.message(), S("root message\n\nbody\n"));
  // %ct is the committer's time in seconds, so date() is the commit time and not the author's.
  EXPECT_EQ(commit.date(), QDateTime::fromSecsSinceEpoch(
                               repo.git({S("log"), S("-1"), S("--format=%ct"), root}).toLongLong()));
  ASSERT_TRUE(commit.author());
  EXPECT_EQ(commit.author()->name(), S("Test Author"));
  EXPECT_EQ(commit.author()->email(), S("author@example.com"));
  ASSERT_TRUE(commit.committer());
  EXPECT_EQ(commit.committer()->name(), S("Test Committer"));
  EXPECT_EQ(commit.committer()->date(), commit.date());

  EXPECT_EQ(commit.shortName(), S("Commit: ") + root.left(7));
  EXPECT_TRUE(QRegularExpression(S("^Commit: [0-9a-f]{7}$")).match(commit.name()).hasMatch());
  EXPECT_EQ(commit.peeledCommit(), commit);
}

TEST_F(CommitFixture, ParentsInOrder) {
  const Commit merged = *repository->commit(oidOf(merge));
  EXPECT_EQ(merged.parentCount(), 2);
  EXPECT_TRUE(merged.isMerge());
  ASSERT_EQ(merged.parents().size(), 2);
  // Parent order carries meaning: the branch merged into comes first, the branch merged in second.
  EXPECT_EQ(merged.parents()[0].oid().rawValue(), mainTip);
  EXPECT_EQ(merged.parents()[1].oid().rawValue(), side);
  EXPECT_EQ(merged.firstParent()->oid().rawValue(), mainTip);
  EXPECT_EQ(merged.secondParent()->oid().rawValue(), side);
  EXPECT_FALSE(merged.thirdParent());
  EXPECT_EQ(merged.parentOIDs(), (QList<OID>{oidOf(mainTip), oidOf(side)}));

  const Commit first = *repository->commit(oidOf(root));
  EXPECT_EQ(first.parentCount(), 0);
  EXPECT_FALSE(first.isMerge());
  EXPECT_TRUE(first.parents().isEmpty());
  EXPECT_FALSE(first.firstParent());
  EXPECT_TRUE(first.parentOIDs().isEmpty());
  // Past the last parent, firstParent() answers with nothing, whereas unlockedParent() throws. It
  // is called here with the lock already taken.
  EXPECT_THROW(repository->withLock([&] { return first.unlockedParent(0); }), LibGitError);
}

TEST_F(CommitFixture, MergeBaseNeedsACommonAncestor) {
  const Commit sideCommit = *repository->commit(oidOf(side));
  const Commit mainCommit = *repository->commit(oidOf(mainTip));
  // Both branches fork from root, so it is their nearest common ancestor.
  EXPECT_EQ(sideCommit.mergeBase(mainCommit)->oid().rawValue(), root);

  // An orphan branch starts a new history, so its first commit shares no ancestor with main. That
  // case throws; it does not give an empty result.
  repo.git({S("checkout"), S("-q"), S("--orphan"), S("unrelated")});
  const QString lonely = repo.commitFile(S("z.txt"), S("z\n"), S("unrelated root"));
  EXPECT_THROW(repository->commit(oidOf(lonely))->mergeBase(mainCommit), LibGitError);
}

TEST_F(CommitFixture, CheckoutForcesPathsOrTheWholeTree) {
  repo.writeFile(S("a.txt"), S("changed a\n"));
  repo.writeFile(S("c.txt"), S("changed c\n"));
  const Commit head = *repository->commit(oidOf(merge));
  // A list limits the checkout to those paths, so the edit to c.txt survives it. The empty list
  // further down means the whole tree and overwrites that edit.
  head.checkout({S("a.txt")});
  EXPECT_EQ(readFile(repo.filePath(S("a.txt"))), QByteArray("a\n"));
  EXPECT_EQ(readFile(repo.filePath(S("c.txt"))), QByteArray("changed c\n"));
  head.checkout({});
  EXPECT_EQ(readFile(repo.filePath(S("c.txt"))), QByteArray("c\n"));
}

TEST_F(CommitFixture, EqualByIdAndSharingOneHandle) {
  const Commit once = *repository->commit(oidOf(side));
  const Commit again = *repository->commit(S("side"));
  EXPECT_EQ(once, again);
  // Equal commits need equal hashes, or the set below would hold both.
  EXPECT_EQ(qHash(once), qHash(again));
  EXPECT_EQ(QSet<Commit>({once, again}).size(), 1);
  EXPECT_FALSE(once == *repository->commit(oidOf(root)));

  // A copy shares the underlying object and adds one owner; leaving the inner block drops it
  // again. The count is compared with this starting value, not with a fixed number.
  const long owners = once.libgitObject().useCount();
  {
    const Commit copy = once;
    EXPECT_EQ(copy.libgitObject().object(), once.libgitObject().object());
    EXPECT_EQ(once.libgitObject().useCount(), owners + 1);
  }
  EXPECT_EQ(once.libgitObject().useCount(), owners);
}

TEST_F(CommitFixture, WrappersCompareByCommit) {
  const Commit commit = *repository->commit(oidOf(side));
  const CommitWrapper plain = commit.wrap(false);
  const CommitWrapper stash = commit.wrap(true);
  EXPECT_FALSE(plain.isStash());
  EXPECT_TRUE(stash.isStash());
  // The stash flag takes no part in equality or hashing, so both wrappers count as the same key in
  // a set.
  EXPECT_EQ(plain, stash);
  EXPECT_EQ(qHash(plain), qHash(stash));
  EXPECT_EQ(plain.shortName(), commit.shortName());
  EXPECT_EQ(plain.name(), commit.shortName());
  EXPECT_EQ(plain.oid(), commit.oid());
  EXPECT_EQ(plain.peeledCommit(), commit);
  EXPECT_EQ(plain.serial().label(), S("com.quendar.larkspan.CommitWrapper-internal"));
  // Every wrap has a queue of its own; copies share it.
  EXPECT_NE(&plain.serial(), &stash.serial());
  const CommitWrapper copy = plain;
  EXPECT_EQ(&copy.serial(), &plain.serial());
}

TEST_F(CommitFixture, PeelingGitObjects) {
  const QString tagObject = repo.git({S("rev-parse"), S("v1")});
  const QString blob = repo.git({S("rev-parse"), S("HEAD:a.txt")});
  repository->withLock([&] {
    // The handles are locals of this block, so they are released before withLock returns.
    LibGitHandle<git_object> tag;
    // Looked up as a tag, this gives the tag object itself, so the step to root is left to
    // peelToCommit.
    ASSERT_EQ(git_object_lookup(out(tag), repository->handle(), oidOf(tagObject).get(), GIT_OBJECT_TAG), 0);
    const std::optional<Commit> peeled = peelToCommit(repository, tag.get());
    ASSERT_TRUE(peeled);
    EXPECT_EQ(peeled->oid().rawValue(), root);

    // A blob leads to no commit: thrown, as the callers that want one
    // skip it, and no error of the repository to log.
    LibGitHandle<git_object> object;
    ASSERT_EQ(git_object_lookup(out(object), repository->handle(), oidOf(blob).get(), GIT_OBJECT_BLOB), 0);
    test::LogCapture log;
    EXPECT_THROW(peelToCommit(repository, object.get()), LibGitError);
    EXPECT_EQ(log.errors(), std::vector<QString>());
  });
}

TEST_F(CommitFixture, RootTreeAndMergeIndex) {
  const Commit head = *repository->commit(oidOf(merge));
  const Tree tree = head.tree();
  EXPECT_EQ(tree.oid().rawValue(), repo.git({S("rev-parse"), S("HEAD^{tree}")}));
  // A root tree lies in no folder, so it has no path.
  EXPECT_FALSE(tree.path());

  // Merging side into main's tip again conflicts with nothing.
  const std::optional<Index> merged =
      repository->commit(oidOf(mainTip))->mergeIndex(*repository->commit(oidOf(side)));
  ASSERT_TRUE(merged);
  EXPECT_FALSE(merged->hasConflicts());
  // a.txt comes from root, c.txt from main and b.txt from side.
  EXPECT_EQ(merged->entryCount(), 3u);
}

TEST_F(CommitFixture, Changesets) {
  const Commit commit = *repository->commit(oidOf(side));
  // A second Repository object for the same folder, used below to show that workspace changesets
  // compare by folder and not by object.
  const std::shared_ptr<Repository> sameFolder = Repository::make(repo.url(), false);
  ASSERT_NE(sameFolder, repository);

  struct Case {
    const char* name;
    Changeset changeset;
    QString title;
    bool isCommitOrStash;
  };
  const std::vector<Case> cases = {
      {"workspace", Changeset::localCombined(repository), S("Workspace"), false},
      {"commit", Changeset::forCommit(commit), side.left(7), true},
      {"stash", Changeset::stash(commit), S("Stash"), true},
      {"unstaged", Changeset::unstaged(repository), S("Unstaged Changes"), false},
      {"staged", Changeset::staged(repository), S("Staged Changes"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.changeset.title(), c.title);
    EXPECT_EQ(c.changeset.isCommitOrStash(), c.isCommitOrStash);
    EXPECT_EQ(c.changeset.commit().has_value(), c.isCommitOrStash);
  }

  // One commit shown as a commit and as a stash makes two different changesets, although their
  // hashes agree. Hash equality alone therefore must not be taken as sameness.
  EXPECT_FALSE(Changeset::forCommit(commit) == Changeset::stash(commit));
  EXPECT_EQ(qHash(Changeset::forCommit(commit)), qHash(Changeset::stash(commit)));
  EXPECT_EQ(Changeset::localCombined(repository), Changeset::localCombined(sameFolder));
  EXPECT_EQ(qHash(Changeset::localCombined(repository)), qHash(Changeset::localCombined(sameFolder)));
  EXPECT_FALSE(Changeset::staged(repository) == Changeset::unstaged(repository));
  EXPECT_FALSE(Changeset::forCommit(commit) == Changeset::forCommit(*repository->commit(oidOf(root))));
}

TEST_F(CommitFixture, ChangesetBlobs) {
  // An edit that is not committed, so that the commit's blob and the working tree's blob differ.
  repo.writeFile(S("b.txt"), S("edited b\n"));
  const Commit commit = *repository->commit(oidOf(side));
  const std::optional<Blob> committed = Changeset::forCommit(commit).blob(S("b.txt"));
  ASSERT_TRUE(committed);
  EXPECT_EQ(committed->text(), S("b\n"));
  const std::optional<Blob> working = Changeset::localCombined(repository).blob(S("b.txt"));
  ASSERT_TRUE(working);
  EXPECT_EQ(working->text(), S("edited b\n"));

  // c.txt was added on main after the fork, so side's tree does not have it.
  EXPECT_FALSE(Changeset::forCommit(commit).blob(S("c.txt")));
  EXPECT_FALSE(Changeset::localCombined(repository).blob(S("missing.txt")));
  // Stash and staged changesets give no blob here, although b.txt is in both the commit and the
  // index.
  EXPECT_FALSE(Changeset::stash(commit).blob(S("b.txt")));
  EXPECT_FALSE(Changeset::staged(repository).blob(S("b.txt")));
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), 0);
}
