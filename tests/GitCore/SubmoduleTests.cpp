#include "GitCore/git/Repository.h"
#include "GitCore/git/Submodule.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

using vantry::test::S;

TEST(Submodule, ListsNamesPathsAndStatus) {
  test::GitRepo library;
  library.commitFile(S("lib.txt"), S("lib\n"), S("lib"));
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  EXPECT_TRUE(Repository::make(repo.url(), false)->submodules().isEmpty());

  repo.git({S("-c"), S("protocol.file.allow=always"), S("submodule"), S("add"), S("-q"), library.path(),
            S("deps/lib")});
  repo.commitAll(S("add lib"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const QList<Submodule> submodules = repository->submodules();
  ASSERT_EQ(submodules.size(), 1);
  const Submodule& lib = submodules.first();
  EXPECT_EQ(lib.name(), S("deps/lib"));
  EXPECT_EQ(lib.path(), S("deps/lib"));
  EXPECT_FALSE(lib.peeledCommit());

  const Submodule::Status clean = repository->withLock([&] { return lib.unlockedStatus(-1); });
  EXPECT_EQ(clean, Submodule::Status({Submodule::Status::inHead, Submodule::Status::inIndex,
                                      Submodule::Status::inConfig, Submodule::Status::inWorkdir}));
  repo.writeFile(S("deps/lib/lib.txt"), S("changed\n"));
  const Submodule::Status dirty = repository->withLock([&] { return lib.unlockedStatus(-1); });
  EXPECT_TRUE(dirty.contains(Submodule::Status::workdirWorkdirModified));
  EXPECT_EQ(dirty.rawValue(), 0x1 | 0x2 | 0x4 | 0x8 | 0x1000) << "bits as libgit2 sets them";

  const Submodule again = repository->submodules().first();
  EXPECT_EQ(again, lib);
  EXPECT_EQ(qHash(again), qHash(lib));
  EXPECT_NE(again.libgitObject().object(), lib.libgitObject().object()) << "each listing owns its handles";
}

TEST(Submodule, SameNameOtherPathDiffers) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  const QString commit = repo.head();
  for (const char* path : {"one", "two"}) {
    repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("160000,%1,%2").arg(commit, S(path))});
    repo.git({S("config"), S("-f"), S(".gitmodules"), S("submodule.%1.path").arg(S(path)), S(path)});
    repo.git({S("config"), S("-f"), S(".gitmodules"), S("submodule.%1.url").arg(S(path)), S("/nowhere")});
  }
  repo.git({S("add"), S(".gitmodules")});
  repo.git({S("commit"), S("-q"), S("-m"), S("two gitlinks")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const QList<Submodule> submodules = repository->submodules();
  ASSERT_EQ(submodules.size(), 2);
  EXPECT_FALSE(submodules[0] == submodules[1]);
}

TEST(Submodule, ListingFailureIsLoggedNotThrown) {
  test::GitRepo bare(false);
  bare.git({S("init"), S("-q"), S("--bare")});
  const std::shared_ptr<Repository> repository = Repository::make(bare.url(), false);
  test::LogCapture log;
  EXPECT_TRUE(repository->submodules().isEmpty());
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(Submodule, StatusFlagSet) {
  using Status = Submodule::Status;
  EXPECT_EQ(Status(0x2001).gitElement(), git_submodule_status_t(0x2001));
  EXPECT_EQ(Status::fromGitFlags(0x40F), Status({Status::inHead, Status::inIndex, Status::inConfig,
                                                 Status::inWorkdir, Status::workdirModified}));
  EXPECT_TRUE(Status::fromGitFlags(0).isEmpty());
  const Status some = Status::inHead | Status::inIndex;
  EXPECT_TRUE(some.contains(Status::inHead));
  EXPECT_FALSE(some.contains(Status::inConfig));
  EXPECT_TRUE(Status(Status::inHead).isSubset(some));
  EXPECT_TRUE(some.isSuperset(Status::inIndex));
  EXPECT_EQ(some - Status::inHead, Status::inIndex);
  EXPECT_EQ(some ^ Status::inHead, Status::inIndex);
  EXPECT_EQ(some & Status::inIndex, Status::inIndex);
}
