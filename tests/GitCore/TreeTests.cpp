/*
 * Checks trees and their entries: names, paths, kinds, equality, and what happens when something
 * is missing. A fixture commits one tree holding a file, a duplicate of it, nested folders, a
 * symbolic link and a submodule entry, and most tests read from that root. Paths build up as
 * subtrees are made from entries, while equality looks at object ids alone. Missing things are
 * reported in different ways, from an empty result to a logged exception, depending on the call.
 */
#include "GitCore/git/Blob.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// README, a/b.txt, a/c/d.txt, same.txt (same content as README), a link and
// a submodule entry.
struct TreeFixture {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  std::optional<Tree> root;

  TreeFixture() {
    repo.writeFile(S("README"), S("read me\n"));
    repo.writeFile(S("same.txt"), S("read me\n"));
    repo.writeFile(S("a/b.txt"), S("b\n"));
    repo.writeFile(S("a/c/d.txt"), S("d\n"));
    repo.git({S("add"), S("-A")});
    // A symbolic link is stored as a blob holding its target. The text is written inside .git so
    // that it never shows up as a file in the working tree.
    repo.writeFile(S(".git/link-target"), S("README"));
    const QString target = repo.git({S("hash-object"), S("-w"), S(".git/link-target")});
    // Entries without working-tree files: committed without "add -A".
    repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("120000,%1,link").arg(target)});
    repo.git({S("commit"), S("-q"), S("-m"), S("one")});
    // The submodule entry needs a commit id to name, so the first commit has to exist before this
    // one is made.
    repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("160000,%1,sub").arg(repo.head())});
    repo.git({S("commit"), S("-q"), S("-m"), S("two")});
    repository = Repository::make(repo.url(), false);
    root = Tree::make(*OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD^{tree}")})), repository);
  }
};

}  // namespace

TEST(Tree, EntriesAndTheirPaths) {
  TreeFixture f;
  ASSERT_TRUE(f.root);
  EXPECT_FALSE(f.root->path());
  EXPECT_EQ(f.repository->headCommit()->treeID(), f.root->oid());
  EXPECT_EQ(f.root->name(), S("Tree ") + f.root->oid().shortRawValue());
  EXPECT_EQ(f.root->entry(S("README"))->path(), S("README"));

  const TreeEntry a = *f.root->entry(S("a"));
  EXPECT_TRUE(a.isTree());
  const std::optional<Tree> subtree = Tree::make(a, f.repository);
  ASSERT_TRUE(subtree);
  // A subtree takes over the path of its entry and puts it before the names below it: "a", then
  // "a/c", then "a/c/d.txt".
  EXPECT_EQ(subtree->path(), S("a"));
  EXPECT_EQ(subtree->entry(S("b.txt"))->path(), S("a/b.txt"));
  const std::optional<Tree> deeper = Tree::make(*subtree->entry(S("c")), f.repository);
  ASSERT_TRUE(deeper);
  EXPECT_EQ(deeper->entry(S("d.txt"))->path(), S("a/c/d.txt"));

  const std::optional<TreeEntry> byPath = f.root->entryAtPath(S("a/c/d.txt"));
  ASSERT_TRUE(byPath);
  EXPECT_EQ(byPath->name(), S("d.txt"));
  // The parent is the tree where the search began, not the folder "a/c" that directly holds the
  // file.
  EXPECT_EQ(byPath->parent(), *f.root);
  EXPECT_EQ(byPath->oid().rawValue(), f.repo.git({S("rev-parse"), S("HEAD:a/c/d.txt")}));
  EXPECT_EQ(byPath->blob()->text(), S("d\n"));

  QStringList names;
  for (const TreeEntry& entry : *f.root) names.append(entry.name());
  // Entries come in git's stored order, which compares bytes, so the capital letters of README
  // sort first.
  EXPECT_EQ(names, QStringList({S("README"), S("a"), S("link"), S("same.txt"), S("sub")}));
  ASSERT_EQ(f.root->entryCount(), 5u);
  // The size_t cast picks the overload that takes a position; the last of five entries is at 4.
  EXPECT_EQ(f.root->entry(size_t(4))->name(), S("sub"));
  EXPECT_FALSE(f.root->entry(size_t(5))) << "a position past the end gives nothing";
}

TEST(Tree, KindsOfEntries) {
  TreeFixture f;
  const TreeEntry link = *f.root->entry(S("link"));
  const TreeEntry sub = *f.root->entry(S("sub"));
  EXPECT_FALSE(link.isTree());
  EXPECT_FALSE(sub.isTree());
  // A link does have a blob, the one with its target, although it is no ordinary file.
  EXPECT_TRUE(link.blob());
  EXPECT_THROW(sub.blob(), LibGitError) << "a submodule entry names a commit";
  EXPECT_FALSE(Tree::make(link, f.repository)) << "not a tree: no look-up";
  EXPECT_FALSE(Blob::make(*f.root->entry(S("a")), f.repository)) << "a subfolder has no blob";
  // A tree does not lead back to a commit, so peeling it is an error.
  EXPECT_THROW(f.root->peeledCommit(), LibGitError);
}

TEST(Tree, RawEntriesAreTheStoredEntries) {
  TreeFixture f;
  ASSERT_EQ(f.root->entryCount(), 5u);
  for (size_t i = 0; i < f.root->entryCount(); ++i) {
    const Tree::RawEntry raw = f.root->rawEntry(i);
    const TreeEntry entry = *f.root->entry(i);
    SCOPED_TRACE(entry.name().toStdString());
    // The raw name is passed with its length, so the conversion does not depend on a terminating
    // zero.
    EXPECT_EQ(QString::fromUtf8(raw.name.data(), qsizetype(raw.name.size())), entry.name());
    EXPECT_EQ(raw.oid, entry.oid());
    EXPECT_EQ(raw.isTree, entry.isTree()) << "only a subfolder is a tree; links and submodules are not";
  }
}

TEST(Tree, EqualityByObjectId) {
  TreeFixture f;
  // Both files have the same content and so the same blob id, which makes the entries equal
  // despite their different names.
  EXPECT_EQ(*f.root->entry(S("README")), *f.root->entry(S("same.txt")));
  EXPECT_FALSE(*f.root->entry(S("README")) == *f.root->entry(S("a")));

  // The copy shares the handle and gets a path of its own; neither equality nor the hash takes
  // that path into account.
  Tree elsewhere = *f.root;
  elsewhere.setPath(S("somewhere"));
  EXPECT_EQ(elsewhere, *f.root);
  EXPECT_EQ(qHash(elsewhere), qHash(*f.root));
  EXPECT_EQ(f.root->libgitObject().useCount(), elsewhere.libgitObject().useCount());
}

TEST(Tree, MissingNamesAndPaths) {
  TreeFixture f;
  test::LogCapture log;
  EXPECT_FALSE(f.root->entry(S("missing")));
  // Asking a tree for an unknown name is an ordinary question and logs nothing, whereas the failed
  // path look-up below throws and logs once.
  EXPECT_TRUE(log.libgitErrors().empty());
  try {
    f.root->entryAtPath(S("a/missing.txt"));
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "a missing path must throw";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), GIT_ENOTFOUND);
  }
  EXPECT_EQ(log.libgitErrors().size(), 1u);
  EXPECT_THROW(Tree::make(*OID::fromUnsafeRawValue(f.repo.head()), f.repository), LibGitError)
      << "a commit id is no tree";
}

TEST(Tree, EmptyTrees) {
  TreeFixture f;
  const std::optional<Tree> empty = Tree::emptyTree(f.repository);
  ASSERT_TRUE(empty);
  // This is the SHA-1 id of a tree without entries. It depends on the content alone, so it is the
  // same in every repository using SHA-1.
  EXPECT_EQ(empty->oid().rawValue(), S("4b825dc642cb6eb9a060e54bf8d69288fbee4904"));
  EXPECT_EQ(*empty, *Tree::emptyTree(f.repository));
  EXPECT_EQ(empty->entryCount(), 0u);
  EXPECT_EQ(empty->begin(), empty->end());

  // A tree around an empty handle must act like one without entries, answering by position and by
  // name without reaching libgit2 for an object.
  const Tree handleless(LibGitHandle<git_tree>(), f.repository);
  EXPECT_EQ(handleless.entryCount(), 0u);
  EXPECT_EQ(handleless.begin(), handleless.end());
  EXPECT_FALSE(handleless.entry(size_t(0)));
  EXPECT_FALSE(handleless.entry(S("README")));
}
