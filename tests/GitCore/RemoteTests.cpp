/*
 * Lists, finds, renames and stores remotes, with the git command line writing the configuration
 * that the expected names and URLs follow. The later tests tell the object from its stored entry:
 * a Remote keeps the name it was looked up with, while a new lookup reads the present state. The
 * last test also follows what keeps the Repository alive.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Remote.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// Keeps the order of the list, so comparing with remoteNames() checks the order too.
QStringList names(const QList<std::shared_ptr<Remote>>& remotes) {
  QStringList result;
  for (const std::shared_ptr<Remote>& remote : remotes) result.append(remote->name());
  return result;
}

}  // namespace

TEST(Remote, NoRemotes) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  test::LogCapture log;
  EXPECT_TRUE(repository->remoteNames().isEmpty());
  EXPECT_TRUE(repository->remotes().isEmpty());
  // A name that is not configured gives null without a logged error; having no remotes is a normal
  // state.
  EXPECT_FALSE(repository->remote(S("origin")));
  EXPECT_TRUE(log.libgitErrors().empty());
}

TEST(Remote, ListsAndFindsRemotes) {
  test::GitRepo repo;
  repo.git({S("remote"), S("add"), S("origin"), S("https://example.com/project.git")});
  repo.git({S("remote"), S("add"), S("Origin"), S("https://example.com/other.git")});
  repo.git({S("config"), S("remote.pushonly.pushurl"), S("https://example.com/push.git")});
  repo.git({S("config"), S("remote.origin.pushurl"), S("https://example.com/push.git")});
  // A key without a remote's name in the middle. It must not turn up in the list as a remote.
  repo.git({S("config"), S("remote.url"), S("not a remote's")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);

  // Sorted, once each, whether a remote has a URL, a push URL or both.
  EXPECT_EQ(repository->remoteNames(), QStringList({S("Origin"), S("origin"), S("pushonly")}));
  EXPECT_EQ(names(repository->withLock([&] { return repository->unlockedRemotes(); })),
            repository->remoteNames());

  const std::shared_ptr<Remote> origin = repository->remote(S("origin"));
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->name(), S("origin"));
  EXPECT_EQ(origin->url(), QUrl(S("https://example.com/project.git")));
  EXPECT_FALSE(origin->peeledCommit());
  EXPECT_EQ(repository->remote(S("pushonly"))->url(), std::nullopt) << "only a push URL";

  const std::shared_ptr<Remote> again = repository->remote(S("origin"));
  // Two lookups build two objects, so remotes have to be compared by value and not by pointer.
  EXPECT_NE(origin.get(), again.get());
  EXPECT_EQ(*origin, *again);
  EXPECT_EQ(qHash(*origin), qHash(*again));
  EXPECT_FALSE(*origin == *repository->remote(S("Origin"))) << "names are case-sensitive";
}

TEST(Remote, RenameAndStoreURL) {
  test::GitRepo repo;
  repo.git({S("remote"), S("add"), S("origin"), S("https://example.com/project.git")});
  repo.git({S("remote"), S("add"), S("mirror"), S("https://example.com/mirror.git")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::shared_ptr<Remote> origin = repository->remote(S("origin"));

  origin->rename(S("upstream"), *repository);
  EXPECT_EQ(origin->name(), S("origin")) << "the object keeps its handle";
  EXPECT_EQ(repository->remoteNames(), QStringList({S("mirror"), S("upstream")}));
  test::LogCapture log;
  // The new name is taken in the first case and malformed in the second. Each failure throws and
  // logs one error, hence two.
  EXPECT_THROW(repository->remote(S("mirror"))->rename(S("upstream"), *repository), LibGitError);
  EXPECT_THROW(repository->remote(S("mirror"))->rename(S("not valid.."), *repository), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 2u);

  // origin's old URL written under its name into another repository.
  test::GitRepo other;
  other.git({S("remote"), S("add"), S("origin"), S("https://example.com/old.git")});
  const std::shared_ptr<Repository> otherRepository = Repository::make(other.url(), false);
  // The rename above did not change this object's name, so the entry written is still
  // remote.origin.url, and it replaces old.git there.
  origin->storeURL(*otherRepository);
  EXPECT_EQ(other.git({S("config"), S("remote.origin.url")}), S("https://example.com/project.git"));
}

// The remotes are looked up once for each state of their configuration: a
// change made outside, to a remote's own entries or to a URL rewrite, is
// seen at the next listing, and the repository goes when its last holder
// lets it go, remotes listed or not.
TEST(Remote, ListingFollowsTheConfigurationChangedOutside) {
  test::GitRepo repo;
  repo.git({S("remote"), S("add"), S("origin"), S("https://example.com/project.git")});
  std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  // Calls remotes() anew each time, so a result shows the configuration at that moment. A remote
  // without a URL would show an empty one after its name.
  const auto urls = [&] {
    QStringList result;
    for (const std::shared_ptr<Remote>& remote : repository->remotes())
      result.append(remote->name() + S(" ") + remote->url().value_or(QUrl()).toString());
    return result;
  };
  EXPECT_EQ(urls(), QStringList({S("origin https://example.com/project.git")}));
  EXPECT_EQ(urls(), QStringList({S("origin https://example.com/project.git")})) << "unchanged";

  repo.git({S("remote"), S("set-url"), S("origin"), S("https://example.com/moved.git")});
  EXPECT_EQ(urls(), QStringList({S("origin https://example.com/moved.git")}));
  // A rewrite changes the URL without touching the remote's own entries: the prefix is swapped,
  // and moved.git is now read from the mirror host. Watching the entries under remote.origin alone
  // would leave the old URL here.
  repo.git({S("config"), S("url.https://mirror.example.com/.insteadOf"), S("https://example.com/")});
  EXPECT_EQ(urls(), QStringList({S("origin https://mirror.example.com/moved.git")}));
  repo.git({S("remote"), S("add"), S("second"), S("https://example.com/second.git")});
  repo.git({S("remote"), S("remove"), S("origin")});
  EXPECT_EQ(urls(), QStringList({S("second https://mirror.example.com/second.git")}));
  repo.git({S("remote"), S("remove"), S("second")});
  EXPECT_TRUE(urls().isEmpty());

  repo.git({S("remote"), S("add"), S("origin"), S("https://example.com/project.git")});
  std::shared_ptr<Remote> kept = repository->remote(S("origin"));
  ASSERT_TRUE(kept);
  const std::weak_ptr<Repository> weak = repository;
  // The local holder is let go while kept remains. Once kept goes too, the repository must be
  // gone, which would fail if a stored listing held remotes that in turn hold the repository.
  repository.reset();
  EXPECT_FALSE(weak.expired()) << "a remote holds its repository";
  EXPECT_EQ(kept->url(), QUrl(S("https://mirror.example.com/project.git"))) << "rewritten still";
  kept.reset();
  EXPECT_TRUE(weak.expired());
}
