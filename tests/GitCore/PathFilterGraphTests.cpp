#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/PathFilteredCommits.h"
#include "GitCore/repository/CommitFilter.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The messages of the commits a filter on `path` keeps, newest first: each
// commit put to the filter, or (`skipping`) those the graph shows to keep
// every path passed over unloaded.
QStringList kept(const test::GitRepo& repo, const QString& path, bool skipping = false) {
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  auto filter = CommitFilter::make(Source::referenceNames({S("HEAD")}), {path});
  auto treeCache = std::make_shared<TreeCache>(repository);
  auto walk = std::make_shared<RevWalk>(repository);
  auto commits = CommitSequence::make(walk, filter->source(), RevWalkOptions::topological());
  QStringList messages;
  if (skipping) {
    PathFilteredCommits filtered(commits, filter, treeCache);
    while (std::optional<Commit> commit = filtered.next()) messages.append(commit->message().trimmed());
  } else {
    while (std::optional<Commit> commit = commits->next())
      if (filter->isIncluded(*commit, *treeCache)) messages.append(commit->message().trimmed());
  }
  // The renames found are announced on the main queue: delivered here, not
  // in a later test.
  test::pumpMainFor(std::chrono::milliseconds(50));
  return messages;
}

}  // namespace

// Parents' trees read from the commit-graph give the same list as parents
// read from their commits, for commits the graph holds and newer ones it
// lacks, merges and a rename among them; so does passing over the commits
// the graph shows to keep the paths.
TEST(PathFilterWithGraph, KeepsWhatTheCommitsThemselvesGive) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\n5\n"), S("add a"));
  repo.commitFile(S("b.txt"), S("b\n"), S("add b"));
  repo.git({S("rm"), S("-q"), S("a.txt")});
  repo.commitAll(S("remove a"));
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\n5\n"), S("restore a"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\nside\n"), S("side a"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("a.txt"), S("main\n2\n3\n4\n5\n"), S("main a"));
  repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("clean merge"), S("side")});
  repo.git({S("checkout"), S("-q"), S("-b"), S("other"), S("main~1")});
  repo.commitFile(S("a.txt"), S("main\n2\n3\n4\nother\n"), S("other a"));
  repo.git({S("checkout"), S("-q"), S("main")});
  int exitCode = 0;
  repo.git({S("merge"), S("-q"), S("other")}, &exitCode);
  ASSERT_NE(exitCode, 0);
  repo.writeFile(S("a.txt"), S("main\n2\n3\n4\nresolved\n"));
  repo.commitAll(S("resolved merge"));
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  // Newer than the graph.
  repo.commitFile(S("b.txt"), S("b2\n"), S("change b"));
  repo.git({S("mv"), S("a.txt"), S("c.txt")});
  repo.commitAll(S("rename a"));
  repo.commitFile(S("c.txt"), S("main\n2\n3\n4\nresolved\nmore\n"), S("change c"));

  const QStringList withGraph = kept(repo, S("c.txt"));
  const QStringList skippingWithOlderGraph = kept(repo, S("c.txt"), true);
  // The rename and the commits around it in the graph too.
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  const QStringList skippingWithWholeGraph = kept(repo, S("c.txt"), true);
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  const QStringList withoutGraph = kept(repo, S("c.txt"));
  EXPECT_EQ(withGraph, withoutGraph);
  EXPECT_EQ(skippingWithOlderGraph, withoutGraph);
  EXPECT_EQ(skippingWithWholeGraph, withoutGraph);
  EXPECT_EQ(kept(repo, S("c.txt"), true), withoutGraph);
  EXPECT_EQ(withGraph,
            QStringList({S("change c"), S("rename a"), S("resolved merge"), S("other a"), S("clean merge"),
                         S("side a"), S("main a"), S("restore a"), S("remove a"), S("add a")}));
}

// The stored trees are read down nested folders as the filter reads them:
// changes beside the path at every level, the path's own changes, and a file
// standing where its folder was; with the graph and without it.
TEST(PathFilterWithGraph, PassesOverOnlyWhatTheFilterRefusesInNestedFolders) {
  test::GitRepo repo;
  repo.commitFile(S("src/deep/f.txt"), S("1\n"), S("add f"));
  repo.commitFile(S("top.txt"), S("t\n"), S("beside at the top"));
  repo.commitFile(S("src/other.txt"), S("o\n"), S("beside in src"));
  repo.commitFile(S("src/deep/g.txt"), S("g\n"), S("beside in deep"));
  repo.commitFile(S("src/deep/f.txt"), S("2\n"), S("change f"));
  repo.git({S("rm"), S("-q"), S("-r"), S("src/deep")});
  repo.commitFile(S("src/deep"), S("now a file\n"), S("file for folder"));
  repo.commitFile(S("src/other.txt"), S("o2\n"), S("beside again"));
  repo.git({S("rm"), S("-q"), S("src/deep")});
  repo.commitFile(S("src/deep/f.txt"), S("3\n"), S("f again"));
  repo.git({S("commit-graph"), S("write"), S("--reachable")});

  const QStringList expected{S("f again"), S("file for folder"), S("change f"), S("add f")};
  EXPECT_EQ(kept(repo, S("src/deep/f.txt")), expected);
  EXPECT_EQ(kept(repo, S("src/deep/f.txt"), true), expected);
  // Without the graph the trees come from the stored commits.
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  EXPECT_EQ(kept(repo, S("src/deep/f.txt"), true), expected);
}

// git's own list for the same file, on a history where it is moved between
// folders (as it is and with an edit), changed on a side branch merged
// back, and beside changes to other files; with the graph and without it.
TEST(PathFilterWithGraph, KeepsWhatGitFollows) {
  test::GitRepo repo;
  QString text;
  for (int line = 0; line < 20; ++line) text += S("line %1\n").arg(line);
  repo.commitFile(S("a.txt"), text, S("add a"));
  repo.commitFile(S("other.txt"), S("o\n"), S("add other"));
  repo.commitFile(S("a.txt"), text + S("more\n"), S("change a"));
  QDir().mkpath(repo.filePath(S("one")));
  repo.git({S("mv"), S("a.txt"), S("one/a.txt")});
  repo.commitAll(S("move to one"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("one/a.txt"), S("side\n") + text + S("more\n"), S("side change"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("other.txt"), S("o2\n"), S("change other"));
  repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge side"), S("side")});
  QDir().mkpath(repo.filePath(S("two/deep")));
  repo.git({S("mv"), S("one/a.txt"), S("two/deep/b.txt")});
  repo.writeFile(S("two/deep/b.txt"), S("side\n") + text + S("more\nedited\n"));
  repo.commitAll(S("move with an edit"));
  repo.commitFile(S("other.txt"), S("o3\n"), S("change other again"));
  repo.commitFile(S("two/deep/b.txt"), text, S("change b"));
  const QString path = S("two/deep/b.txt");
  const auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  const QStringList git =
      sorted(repo.git({S("log"), S("--follow"), S("--format=%s"), S("--"), path}).split(QLatin1Char('\n')));
  // The merge takes the side's file unchanged: neither git nor the filter keeps it.
  ASSERT_EQ(git.size(), 6);
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  EXPECT_EQ(sorted(kept(repo, path)), git);
  EXPECT_EQ(sorted(kept(repo, path, true)), git);
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  EXPECT_EQ(sorted(kept(repo, path)), git);
  EXPECT_EQ(sorted(kept(repo, path, true)), git);
}
