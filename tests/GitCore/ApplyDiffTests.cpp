/*
 * Checks that a diff can be applied to a tree in full or for chosen paths alone, with git as the
 * judge of the outcome. The fixture builds a repository of two commits, the second of which edits,
 * deletes and renames files, and keeps the first commit's tree and the diff between the two. The
 * tests pass both to applying, which gives a tree when it gets a list of paths and an index when
 * it gets none, and compare object ids with the ones git reports.
 */
#include "GitCore/diff/ApplyDiff.h"
#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

struct ApplyFixture {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  std::optional<Tree> base;
  std::shared_ptr<Diff> diff;

  ApplyFixture() {
    // The thirty lines move from old.txt to new.txt unchanged, so rename detection has identical
    // contents to pair up.
    QString lines;
    for (int i = 0; i < 30; ++i) lines += S("line ") + QString::number(i) + QLatin1Char('\n');
    repo.writeFile(S("x.txt"), S("x\n"));
    repo.writeFile(S("y.txt"), S("y\n"));
    repo.writeFile(S("old.txt"), lines);
    repo.writeFile(S("doomed.txt"), S("d\n"));
    repo.commitAll(S("base"));
    repo.git({S("rm"), S("-q"), S("doomed.txt")});
    repo.writeFile(S("x.txt"), S("x2\n"));
    repo.writeFile(S("y.txt"), S("y2\n"));
    repo.git({S("mv"), S("old.txt"), S("new.txt")});
    repo.commitAll(S("change"));
    repository = Repository::make(repo.url(), false);
    base = repository->commit(S("HEAD~1"))->tree();
    diff = commitDiff(repository->commit(S("HEAD"))->wrap(false), false, {}, true);
    diff->liteDeltas();  // renames found
  }
  // Takes any revision expression, so HEAD:x.txt gives the id of a blob and HEAD^{tree} that of a
  // tree.
  QString treeOf(const char* revision) { return repo.git({S("rev-parse"), S(revision)}); }
  QString blobIn(const Tree& tree, const char* path) {
    return repo.git({S("rev-parse"), tree.oid().rawValue() + S(":") + S(path)});
  }
};

}  // namespace

TEST(ApplyDiff, OnlyListedPathsChange) {
  ApplyFixture f;
  const auto onlyX = applying(*f.base, *f.diff, {S("x.txt")});
  ASSERT_TRUE(onlyX);
  EXPECT_EQ(f.blobIn(*onlyX, "x.txt"), f.treeOf("HEAD:x.txt"));
  EXPECT_EQ(f.blobIn(*onlyX, "y.txt"), f.treeOf("HEAD~1:y.txt"));
  // Deletions and renames that are not listed keep their files.
  EXPECT_TRUE(onlyX->entry(S("doomed.txt")));
  EXPECT_TRUE(onlyX->entry(S("old.txt")));
  EXPECT_FALSE(onlyX->entry(S("new.txt")));

  const auto deletion = applying(*f.base, *f.diff, {S("doomed.txt")});
  EXPECT_FALSE(deletion->entry(S("doomed.txt")));
  EXPECT_TRUE(deletion->entry(S("old.txt")));
  EXPECT_FALSE(onlyX->path());

  // An empty list selects nothing and gives back the base tree's id, whereas leaving the list out,
  // as the last test does, applies the whole diff.
  const auto none = applying(*f.base, *f.diff, {});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->oid(), f.base->oid());
}

TEST(ApplyDiff, RenameAppliesByEitherPath) {
  for (const char* path : {"old.txt", "new.txt"}) {
    SCOPED_TRACE(path);
    ApplyFixture f;
    // One side of the rename is enough to select it: old.txt must go and new.txt appear whichever
    // of the two is listed.
    const auto tree = applying(*f.base, *f.diff, {S(path)});
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->entry(S("old.txt")));
    EXPECT_TRUE(tree->entry(S("new.txt")));
  }
}

TEST(ApplyDiff, WholeDiffIntoAnIndex) {
  ApplyFixture f;
  const auto index = applying(*f.base, *f.diff);
  ASSERT_TRUE(index);
  git_oid written;
  // An index has no id of its own, so it is written out as a tree whose id can be held against
  // that of git's second commit.
  ASSERT_EQ(git_index_write_tree_to(&written, index->libgitObject().object(), f.repository->handle()), 0);
  EXPECT_EQ(OID(written).rawValue(), f.treeOf("HEAD^{tree}"));
}
