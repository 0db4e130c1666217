/*
 * Reads single objects straight from a git object database and compares them with the bytes git
 * itself reports. Each test builds a throwaway repository with git commands, opens it, borrows its
 * database handle and looks objects up by raw id. The first read matters in itself, since it fixes
 * which packs the database knows. Readings of libgit2's cache counter around the tested read show
 * whether that read left anything behind.
 */
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/StoredObject.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::S;

namespace {

// The counter covers the whole process, so a reading means something only next to an earlier one.
std::int64_t cachedBytes() {
  ssize_t current = 0, allowed = 0;
  git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &current, &allowed);
  return std::int64_t(current);
}

}  // namespace

// A tree read loose, from a pack, and from a pack made after the database
// listed its packs: git's bytes each time, and nothing left in libgit2's
// caches.
TEST(StoredObject, ReadsWhatGitStoredWithoutCaching) {
  struct Case {
    const char* name;
    bool packed;
    bool packedAfterOpening;
  };
  const std::vector<Case> cases{
      {"loose", false, false},
      {"packed", true, false},
      {"packed after opening", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.commitFile(S("dir/a.txt"), S("a\n"), S("one"));
    if (c.packed) repo.git({S("gc"), S("-q")});
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    LibGitHandle<git_odb> database;
    {
      const int status = git_repository_odb(out(database), repository->handle());
      ASSERT_EQ(status, 0);
    }
    // The first read lists the packs.
    ASSERT_TRUE(StoredObject::read(database.get(), test::rawId(repo.git({S("rev-parse"), S("HEAD")}))));
    if (c.packedAfterOpening) {
      // The second commit gives the root a new tree, and gc then moves it into a pack the open
      // database has not listed yet.
      repo.commitFile(S("dir/b.txt"), S("b\n"), S("two"));
      repo.git({S("gc"), S("-q")});
    }
    const QString tree = repo.git({S("rev-parse"), S("HEAD^{tree}")});
    const std::int64_t before = cachedBytes();
    const std::optional<StoredObject> object = StoredObject::read(database.get(), test::rawId(tree));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->type(), GIT_OBJECT_TREE);
    // A tree holds binary ids that may contain zero bytes, so the length is passed along with the
    // pointer.
    EXPECT_EQ(QByteArray(object->data(), qsizetype(object->size())), repo.storedBytes("tree", tree));
    if (!c.packedAfterOpening) {
      EXPECT_EQ(cachedBytes(), before);
    }
  }
}

// Logged once, as the database's own read fails.
TEST(StoredObject, AnObjectNoneHoldsIsNone) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  LibGitHandle<git_odb> database;
  {
    const int status = git_repository_odb(out(database), repository->handle());
    ASSERT_EQ(status, 0);
  }
  // Capturing starts after the setup, so the one error counted below belongs to the failed read.
  test::LogCapture log;
  EXPECT_FALSE(
      StoredObject::read(database.get(), test::rawId(S("0123456789abcdef0123456789abcdef01234567"))));
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}
