#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/TreeCache.h"
#include "GitKit/search/AddedFileFinder.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::GitRepo;

namespace {

using Files = std::vector<SearchFileRep>;

SearchFileRep rep(const char* parent, const char* name) {
  return {QString::fromUtf8(parent), QString::fromUtf8(name)};
}

class AddedFileFinderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.writeFile(QStringLiteral("build"), QStringLiteral("make"));
    repo.writeFile(QStringLiteral("src/a.c"), QStringLiteral("a"));
    repo.writeFile(QStringLiteral("src/lib/x.c"), QStringLiteral("x"));
    root = repo.commitAll(QStringLiteral("Start"));
  }

  Files added(const QString& id) {
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    AddedFileFinder finder(repository, std::make_shared<TreeCache>(repository));
    const std::optional<Commit> commit = repository->commit(id);
    if (!commit) return {rep("missing", "commit")};
    return finder.addedFiles(*commit);
  }

  GitRepo repo;
  QString root;
};

TEST_F(AddedFileFinderTests, ARootCommitAddsItsWholeTreeFoldersFirst) {
  EXPECT_EQ(added(root), (Files{rep("", "build"), rep("", "src"), rep("/src", "a.c"), rep("/src", "lib"),
                                rep("/src/lib", "x.c")}));
}

TEST_F(AddedFileFinderTests, OnlyNewEntriesAtTheLevelWhereTheyAppearCount) {
  struct Case {
    const char* name;
    std::function<void()> change;
    Files expected;
  };
  const std::vector<Case> cases = {
      {"changed contents only",
       [&] { repo.writeFile(QStringLiteral("src/a.c"), QStringLiteral("changed")); },
       {}},
      {"a file in a new folder",
       [&] { repo.writeFile(QStringLiteral("docs/a.md"), QStringLiteral("#")); },
       {rep("", "docs"), rep("/docs", "a.md")}},
      {"a file in an existing folder, deep down",
       [&] {
         repo.writeFile(QStringLiteral("src/b.c"), QStringLiteral("b"));
         repo.writeFile(QStringLiteral("src/lib/y.c"), QStringLiteral("y"));
       },
       {rep("/src", "b.c"), rep("/src/lib", "y.c")}},
      {"a file replaced by a folder",
       [&] {
         repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("build")});
         repo.writeFile(QStringLiteral("build/x"), QStringLiteral("x"));
       },
       {rep("/build", "x")}},
      {"a deleted file",
       [&] {
         repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("src/a.c")});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), root});
    c.change();
    EXPECT_EQ(added(repo.commitAll(QString::fromUtf8(c.name))), c.expected);
  }
}

TEST_F(AddedFileFinderTests, AMergeAddsNothingEvenWhenItBringsFiles) {
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
  repo.commitFile(QStringLiteral("side.txt"), QStringLiteral("s"), QStringLiteral("Side"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-")});
  repo.commitFile(QStringLiteral("main.txt"), QStringLiteral("m"), QStringLiteral("Main"));
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
            QStringLiteral("Merge"), QStringLiteral("side")});
  EXPECT_EQ(added(repo.head()), Files{});
}

}  // namespace
