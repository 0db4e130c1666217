/*
 * Reads and writes git configuration through Config, once for a repository and once for the user's
 * global file. Results are checked by reading back, by asking git, and by watching the error log,
 * since a missing value must stay silent while an invalid key must be reported. The global test
 * also counts libgit2 initialisations to see that a global Config holds one for as long as it
 * lives.
 */
#include "GitCore/git/Config.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// libgit2 returns the count including the new call, so with two held the init gives 3 and the
// result is 2. The shutdown undoes the probe's own init.
int libgitInitCount() {
  const int count = git_libgit2_init();
  git_libgit2_shutdown();
  return count - 1;
}

}  // namespace

TEST(Config, DefaultBranchNameFallsBackToMaster) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  const std::shared_ptr<Config> config = repository->config();
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->isGlobal());
  EXPECT_EQ(config->repository(), repository);

  test::LogCapture log;
  EXPECT_EQ(config->defaultBranchName(), S("master"));
  EXPECT_TRUE(log.libgitErrors().empty()) << "a value that is not set is no error";

  struct Case {
    const char* value;
    const char* expected;
  };
  // The empty value is stored yet reads as the fallback. "develop" has to come last, as the file
  // is checked for it afterwards.
  for (const Case& c : std::vector<Case>{{"trunk", "trunk"}, {"", "master"}, {"develop", "develop"}}) {
    SCOPED_TRACE(c.value);
    config->setDefaultBranchName(S(c.value));
    EXPECT_EQ(config->defaultBranchName(), S(c.expected));
  }
  // Written into the repository's own file.
  EXPECT_EQ(repo.git({S("config"), S("--file"), S(".git/config"), S("init.defaultBranch")}), S("develop"));
}

TEST(Config, GlobalReadsWritesAndRemoves) {
  const QString file = test::testHome() + S("/.gitconfig");
  // A file left by an earlier run would hide the case of no configuration at all.
  QFile::remove(file);
  const int initsBefore = libgitInitCount();
  {
    // No configuration file at all still gives a configuration.
    const std::shared_ptr<Config> global = Config::global();
    ASSERT_TRUE(global);
    EXPECT_TRUE(global->isGlobal());
    EXPECT_FALSE(global->repository());
    EXPECT_EQ(libgitInitCount(), initsBefore + 1);
    EXPECT_FALSE(global->string(S("user.signingkey")));

    global->set(S("ABCDEF12"), S("user.signingkey"));
    EXPECT_EQ(global->string(S("user.signingkey")), S("ABCDEF12"));
  }
  // Leaving the block dropped the last owner, and with it the initialisation.
  EXPECT_EQ(libgitInitCount(), initsBefore);

  // A later configuration sees what was written.
  const std::shared_ptr<Config> global = Config::global();
  ASSERT_TRUE(global);
  EXPECT_EQ(global->string(S("user.signingkey")), S("ABCDEF12"));
  test::LogCapture log;
  global->removeValue(S("user.signingkey"));
  EXPECT_TRUE(log.libgitErrors().empty());
  EXPECT_FALSE(global->string(S("user.signingkey")));
  log.clear();
  global->removeValue(S("user.signingkey"));
  EXPECT_TRUE(log.libgitErrors().empty()) << "nothing to remove is no error";

  // An invalid key is refused, reported with what failed, and changes nothing.
  log.clear();
  // A key needs a section before a dot, as in "user.signingkey".
  global->set(S("value"), S("no-section"));
  ASSERT_EQ(log.libgitErrors().size(), 1u);
  EXPECT_TRUE(log.libgitErrors().front().startsWith(S("libgit error: Config::set (")))
      << log.libgitErrors().front().toStdString();
  EXPECT_TRUE(log.libgitErrors().front().contains(S("no-section")));
  QFile::remove(file);
}
