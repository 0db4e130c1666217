#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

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
  EXPECT_EQ(names(repository->tags()), QStringList({S("alpha"), S("Beta"), S("beta"), S("v10"), S("v9")}));
  QStringList listed = repository->withLock([&] { return repository->unlockedTagNames(); });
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
  EXPECT_EQ(heavy->annotatedTag()->oid().rawValue(), repo.git({S("rev-parse"), S("heavy")}));
  EXPECT_EQ(heavy->commit()->oid().rawValue(), commit);
  EXPECT_EQ(heavy->peeledCommit()->oid().rawValue(), commit);
  EXPECT_EQ(heavy->annotatedTag()->peeledCommit()->oid().rawValue(), commit);

  const std::optional<Tag> heavyAgain = Tag::make(*repository->reference(S("refs/tags/heavy")));
  EXPECT_EQ(*heavy, *heavyAgain);
  EXPECT_EQ(qHash(*heavy), qHash(*heavyAgain));
  EXPECT_EQ(*light, Tag::lightweight(S("light"), *light->commit()));
  EXPECT_EQ(qHash(*light), qHash(Tag::lightweight(S("light"), *light->commit())));
  EXPECT_FALSE(*light == Tag::lightweight(S("other"), *light->commit()));
  EXPECT_FALSE(Tag::lightweight(S("heavy"), *heavy->commit()) == *heavy)
      << "a lightweight and an annotated tag are never equal";
}

TEST(Tag, TagsOfTreesAndBlobs) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("tag"), S("tree-light"), S("HEAD^{tree}")});
  repo.git({S("tag"), S("blob-light"), S("HEAD:a.txt")});
  repo.git({S("tag"), S("-a"), S("tree-heavy"), S("-m"), S("of a tree"), S("HEAD^{tree}")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);

  EXPECT_EQ(names(repository->tags()), QStringList({S("tree-heavy")}));
  EXPECT_FALSE(Tag::make(*repository->reference(S("refs/tags/tree-light"))));
  EXPECT_FALSE(Tag::make(*repository->reference(S("refs/tags/blob-light"))));
  const Tag treeTag = repository->tags().first();
  test::LogCapture log;
  EXPECT_THROW(treeTag.commit(), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}
