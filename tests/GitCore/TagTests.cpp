/*
 * Covers how tags are listed, built from references, compared and followed to a commit. The tests
 * create tags with git commands, then read them back through the repository, either as a sorted
 * list or one reference at a time. A tag takes its name from its reference and may point at a
 * commit, a tree or a tag object, and the expectations keep these apart.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList names(const QList<Tag>& tags) {
  QStringList result;
  for (const Tag& tag : tags) result.append(tag.name());
  return result;
}

}  // namespace

TEST(Tag, ListsSortedByLowerCasedName) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  EXPECT_TRUE(repository->tags().isEmpty());
  EXPECT_TRUE(repository->tagNames().isEmpty());

  for (const char* name : {"v10", "beta", "alpha", "Beta", "v9"}) repo.git({S("tag"), S(name)});
  // Lower-cased, "Beta" and "beta" tie, and the capital one is expected first. Names are compared
  // by character and not by number, so "v10" comes before "v9": '1' is less than '9'.
  EXPECT_EQ(names(repository->tags()), QStringList({S("alpha"), S("Beta"), S("beta"), S("v10"), S("v9")}));
  QStringList listed = repository->withLock([&] { return repository->unlockedTagNames(); });
  // The names are sorted here so that the test relies on no order from the unlocked call. This
  // plain sort is case-sensitive, which puts "Beta" ahead of "alpha", unlike the tag list above.
  listed.sort();
  EXPECT_EQ(listed, QStringList({S("Beta"), S("alpha"), S("beta"), S("v10"), S("v9")}));
}

TEST(Tag, LightweightAndAnnotated) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("tag"), S("light")});
  repo.git({S("tag"), S("-a"), S("heavy"), S("-m"), S("an annotated tag")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);

  const std::optional<Tag> light = Tag::make(*repository->reference(S("refs/tags/light")));
  ASSERT_TRUE(light);
  EXPECT_FALSE(light->isAnnotated());
  EXPECT_EQ(light->name(), S("light"));
  EXPECT_EQ(light->shortName(), S("light"));
  EXPECT_EQ(light->referenceName(), S("refs/tags/light"));
  EXPECT_EQ(light->commit()->oid().rawValue(), commit);
  EXPECT_EQ(light->repository(), repository);

  const std::optional<Tag> heavy = Tag::make(*repository->reference(S("refs/tags/heavy")));
  ASSERT_TRUE(heavy);
  ASSERT_TRUE(heavy->isAnnotated());
  EXPECT_EQ(heavy->name(), S("heavy"));
  // For an annotated tag rev-parse prints the id of the tag object itself, which differs from the
  // id of the commit it leads to.
  EXPECT_EQ(heavy->annotatedTag()->oid().rawValue(), repo.git({S("rev-parse"), S("heavy")}));
  EXPECT_EQ(heavy->commit()->oid().rawValue(), commit);
  // The commit can be reached through the tag or through its tag object, and each way must end at
  // the same id.
  EXPECT_EQ(heavy->peeledCommit()->oid().rawValue(), commit);
  EXPECT_EQ(heavy->annotatedTag()->peeledCommit()->oid().rawValue(), commit);

  // Built a second time from the same reference, to show that equality and hash do not depend on
  // which instance is used.
  const std::optional<Tag> heavyAgain = Tag::make(*repository->reference(S("refs/tags/heavy")));
  EXPECT_EQ(*heavy, *heavyAgain);
  EXPECT_EQ(qHash(*heavy), qHash(*heavyAgain));
  // A lightweight tag has no object of its own, so a name and a commit are enough to build an
  // equal one without any reference.
  EXPECT_EQ(*light, Tag::lightweight(S("light"), *light->commit()));
  EXPECT_EQ(qHash(*light), qHash(Tag::lightweight(S("light"), *light->commit())));
  EXPECT_FALSE(*light == Tag::lightweight(S("other"), *light->commit()));
  EXPECT_FALSE(Tag::lightweight(S("heavy"), *heavy->commit()) == *heavy)
      << "a lightweight and an annotated tag are never equal";
}

TEST(Tag, TagsOfTreesAndBlobs) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  // The peeled forms make git tag a tree or a blob directly, with no commit in between.
  repo.git({S("tag"), S("tree-light"), S("HEAD^{tree}")});
  repo.git({S("tag"), S("blob-light"), S("HEAD:a.txt")});
  repo.git({S("tag"), S("-a"), S("tree-heavy"), S("-m"), S("of a tree"), S("HEAD^{tree}")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);

  const QList<Tag> tags = repository->tags();
  // The blob tag is left out of the list while both tree tags stay, which matches make returning
  // nothing for it below.
  EXPECT_EQ(names(tags), QStringList({S("tree-heavy"), S("tree-light")}));
  EXPECT_FALSE(Tag::make(*repository->reference(S("refs/tags/blob-light"))));
  const std::optional<Tag> treeLight = Tag::make(*repository->reference(S("refs/tags/tree-light")));
  ASSERT_TRUE(treeLight);
  EXPECT_FALSE(treeLight->isAnnotated());
  EXPECT_EQ(treeLight->referenceName(), S("refs/tags/tree-light"));
  EXPECT_EQ(treeLight->repository(), repository);
  // Index 1 is "tree-light", since "tree-heavy" sorts before it.
  EXPECT_EQ(*treeLight, tags[1]);
  EXPECT_EQ(qHash(*treeLight), qHash(tags[1]));
  // Such a tag leads to no commit, which is no error of the repository.
  for (const Tag& tag : tags) {
    SCOPED_TRACE(tag.name().toStdString());
    // A new capture for each tag keeps one tag's messages out of the other's check.
    test::LogCapture log;
    EXPECT_THROW(tag.commit(), LibGitError);
    EXPECT_EQ(log.errors(), std::vector<QString>());
  }
}

TEST(Tag, ListedByReferenceName) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("tag"), S("-a"), S("v1"), S("-m"), S("first")});
  repo.git({S("tag"), S("-a"), S("inner"), S("-m"), S("renamed")});
  // Two more references to tag objects that carry other names.
  repo.git({S("update-ref"), S("refs/tags/copy-of-v1"), repo.git({S("rev-parse"), S("refs/tags/v1")})});
  // The new reference must exist before "inner" is deleted, because the id is looked up through
  // the old name.
  repo.git({S("update-ref"), S("refs/tags/outer"), repo.git({S("rev-parse"), S("refs/tags/inner")})});
  // Only the reference goes. The tag object stays in use through "outer" and still carries "inner"
  // as its stored name.
  repo.git({S("tag"), S("-d"), S("inner")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);

  const QList<Tag> tags = repository->tags();
  EXPECT_EQ(names(tags), QStringList({S("copy-of-v1"), S("outer"), S("v1")}));
  ASSERT_EQ(tags.size(), 3);
  // The listed name comes from the reference, "copy-of-v1", while the tag object keeps the name it
  // was created with, "v1".
  EXPECT_EQ(tags[0].annotatedTag()->name(), S("v1"));
  EXPECT_EQ(tags[0].shortName(), S("copy-of-v1"));
  EXPECT_EQ(tags[0].referenceName(), S("refs/tags/copy-of-v1"));
  EXPECT_EQ(tags[1].commit()->oid().rawValue(), commit);
  EXPECT_FALSE(tags[0] == tags[2]) << "one tag object under two names is two tags";
  EXPECT_EQ(tags[2], *Tag::make(*repository->reference(S("refs/tags/v1"))));
}
