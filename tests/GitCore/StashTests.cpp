/*
 * Looks up, matches and drops stashes that git itself created, checking positions, ids and errors.
 * Position 0 is the newest stash, so each drop shifts the older ones down.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Stash.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

OID oidOf(const QString& text) { return *OID::fromUnsafeRawValue(text); }

struct StashRepo {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  StashRepo() {
    repo.commitFile(S("a.txt"), S("one\n"), S("first"));
    repository = Repository::make(repo.url(), false);
  }
  // The contents must differ from the committed file; otherwise git stashes nothing and stash@{0}
  // would be an earlier entry or missing. Stashing also restores a.txt, so the next call starts
  // from the same state.
  QString stash(const QString& contents, bool staged) {
    repo.writeFile(S("a.txt"), contents);
    if (staged) repo.git({S("add"), S("a.txt")});
    repo.git({S("stash"), S("-q")});
    return repo.git({S("rev-parse"), S("stash@{0}")});
  }
};

TEST(StashTests, PositionsAndDrops) {
  StashRepo fixture;
  const QString older = fixture.stash(S("older\n"), false);
  const QString newer = fixture.stash(S("newer\n"), false);
  const Repository& repository = *fixture.repository;

  EXPECT_EQ(latestStash(repository)->oid().rawValue(), newer);
  EXPECT_EQ(stashIndex(repository, oidOf(newer)), std::optional<std::size_t>(0));
  EXPECT_EQ(stashIndex(repository, oidOf(older)), std::optional<std::size_t>(1));
  EXPECT_EQ(stashIndex(repository, oidOf(fixture.repo.head())), std::nullopt);

  try {
    // Only positions 0 and 1 exist, so 5 has to throw.
    dropStash(repository, std::size_t(5));
    ADD_FAILURE() << "dropping a missing stash succeeded";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.message(), S("no stashed state at position 5"));
  }

  dropStash(repository, oidOf(fixture.repo.head()));  // no stash: nothing happens
  dropStash(repository, oidOf(newer));
  EXPECT_EQ(latestStash(repository)->oid().rawValue(), older);
  // The older stash has moved from position 1 to 0 after the drop above.
  dropStash(repository, std::size_t(0));
  EXPECT_THROW(latestStash(repository), LibGitError);
  EXPECT_EQ(stashIndex(repository, oidOf(older)), std::nullopt);
}

TEST(StashTests, LatestStashMatchingHead) {
  StashRepo unstaged;
  EXPECT_EQ(latestStashMatchingHEAD(*unstaged.repository), std::nullopt);
  const QString stash = unstaged.stash(S("changed\n"), false);
  EXPECT_EQ(latestStashMatchingHEAD(*unstaged.repository), oidOf(stash));
  // HEAD moves on, so the stash no longer sits on top of the current commit and stops matching.
  unstaged.repo.commitFile(S("b.txt"), S("later\n"), S("later"));
  EXPECT_EQ(latestStashMatchingHEAD(*unstaged.repository), std::nullopt);

  StashRepo staged;
  // This stash is based on HEAD too, but it holds staged changes, which rules it out.
  staged.stash(S("staged\n"), true);
  EXPECT_EQ(latestStashMatchingHEAD(*staged.repository), std::nullopt);
}

}  // namespace
