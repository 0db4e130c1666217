/*
 * Runs AddedFileFinder against real git repositories and compares its lists of folder and name
 * pairs, where folders count as entries too. The fixture tests start from one small commit, make a
 * single kind of change and state the expected list by hand. The last test builds a random history
 * and works out the expected list with appendAll and appendAdded, a plain recursive comparison of
 * a commit's tree with its first parent's. Lists are compared as vectors, so the order of entries
 * matters as much as their presence.
 */
#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/git/TreeEntry.h"
#include "GitKit/search/AddedFileFinder.h"
#include "tests/GitCore/GitFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace vantry;
using vantry::test::GitRepo;

namespace vantry {

// Failures name the entries.
void PrintTo(const SearchFileRep& file, std::ostream* out) {
  *out << (file.parent + QLatin1Char('/') + file.name).toStdString();
}

}  // namespace vantry

namespace {

using Files = std::vector<SearchFileRep>;

// The parent is empty for a top-level entry and otherwise starts with a slash, as in "/src/lib",
// the same form the recursive helpers build.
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

  // Opens the repository anew on each call, with an empty tree cache, so nothing read for an
  // earlier commit can affect the answer.
  Files added(const QString& id) {
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    AddedFileFinder finder(repository, std::make_shared<TreeCache>(repository));
    const std::optional<Commit> commit = repository->commit(id);
    // Several tests expect an empty list, so an unreadable commit answers with an entry no test
    // expects; an empty list here would let those tests pass.
    if (!commit) return {rep("missing", "commit")};
    return finder.addedFiles(*commit);
  }

  GitRepo repo;
  QString root;
};

TEST_F(AddedFileFinderTests, ARootCommitAddsItsWholeTreeFoldersFirst) {
  // A folder comes directly before its own contents: "src", then "a.c" and "lib" inside it, then
  // "x.c" inside "lib".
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
         // The name "build" is in the parent commit as a file, so the folder that takes its place
         // is not new; only "x" inside it is.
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
    // Goes back to the first commit, so that each case is compared with that tree and not with the
    // result of the case before.
    repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), root});
    c.change();
    EXPECT_EQ(added(repo.commitAll(QString::fromUtf8(c.name))), c.expected);
  }
}

TEST_F(AddedFileFinderTests, AMergeAddsNothingEvenWhenItBringsFiles) {
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
  repo.commitFile(QStringLiteral("side.txt"), QStringLiteral("s"), QStringLiteral("Side"));
  // The dash returns to the branch checked out before "side", so the test needs no knowledge of
  // the default branch's name.
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-")});
  repo.commitFile(QStringLiteral("main.txt"), QStringLiteral("m"), QStringLiteral("Main"));
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
            QStringLiteral("Merge"), QStringLiteral("side")});
  // Against its first parent the merge does bring "side.txt", yet the finder is expected to list
  // nothing for a commit with two parents.
  EXPECT_EQ(added(repo.head()), Files{});
}

// The comparison read entry by entry as copied-out entries with their names,
// as a reader of the trees would write it: the finder must give the same.
void appendAll(TreeCache& cache, const Tree& tree, const QString& path, Files& files) {
  for (const TreeEntry& entry : tree) {
    files.push_back({path, entry.name()});
    // A folder whose tree cannot be read keeps its own entry but contributes nothing below it.
    if (const std::optional<Tree> subtree = entry.isTree() ? cache.tree(entry.oid()) : std::nullopt)
      appendAll(cache, *subtree, path + QLatin1Char('/') + entry.name(), files);
  }
}

void appendAdded(TreeCache& cache, const Tree& tree, const Tree& parent, const QString& path, Files& files) {
  // The search for a match resumes after the last one, so order counts. If file "a" becomes a
  // folder beside "a.c", the parent reads "a", "a.c" and the new tree "a.c", "a". Matching "a.c"
  // moves the cursor past the old "a", and the folder "a" is listed as added.
  size_t cursor = 0;
  for (const TreeEntry& entry : tree) {
    std::optional<TreeEntry> match;
    for (size_t k = cursor; k < parent.entryCount() && !match; ++k) {
      if (parent.entry(k)->name() == entry.name()) {
        match = parent.entry(k);
        cursor = k + 1;
      }
    }
    const QString entryPath = path + QLatin1Char('/') + entry.name();
    if (!match) files.push_back({path, entry.name()});
    // Equal ids mean equal contents, so an unchanged folder is skipped without reading its tree.
    if (!entry.isTree() || (match && match->oid() == entry.oid())) continue;
    const std::optional<Tree> subtree = cache.tree(entry.oid());
    const std::optional<Tree> parentSubtree =
        match && match->isTree() ? cache.tree(match->oid()) : std::optional<Tree>();
    if (!subtree) continue;
    // With both trees at hand only the differences count. With no match, or a file as the match,
    // everything below is new. A matched folder whose tree cannot be read falls through both
    // branches and adds nothing.
    if (parentSubtree)
      appendAdded(cache, *subtree, *parentSubtree, entryPath, files);
    else if (!match || !match->isTree())
      appendAll(cache, *subtree, entryPath, files);
  }
}

// A generated history of additions, deletions, changes and files and
// folders replacing each other, with names that sort next to each other in
// git's order ("a", "a.c", "a-b", "a/") and names beyond ASCII.
TEST(AddedFileFinder, FindsWhatAnEntryByEntryComparisonFindsOverAGeneratedHistory) {
  GitRepo repo;
  // The fixed seed makes every run build the same sequence of changes, so a failing step can be
  // reproduced.
  std::mt19937 random(7);
  const QStringList names = {QStringLiteral("a"),   QStringLiteral("a.c"),
                             QStringLiteral("a-b"), QStringLiteral("a0"),
                             QStringLiteral("b"),   QStringLiteral("src"),
                             QStringLiteral("x y"), QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt")};
  // The list must not be empty, since its size is the divisor.
  const auto pick = [&](const QStringList& list) { return list[int(random() % unsigned(list.size()))]; };
  const auto files = [&] {
    // Reads the index, not the disk: a file removed earlier in the same step is still listed until
    // the commit. With -z git leaves names beyond ASCII unquoted, so they can be used as paths
    // directly.
    QStringList paths = repo.git({QStringLiteral("ls-files"), QStringLiteral("-z")})
                            .split(QLatin1Char('\0'), Qt::SkipEmptyParts);
    paths.sort();
    return paths;
  };
  // Writes a file at a path, taking away a file in the place of one of its
  // folders and a folder in the place of the file.
  const auto write = [&](const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    // Checks the enclosing folders from the top down and stops before the file itself: for "a/b/c"
    // these are "a" and "a/b".
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const QString folder = repo.filePath(parts.mid(0, i).join(QLatin1Char('/')));
      if (QFileInfo(folder).isFile()) QFile::remove(folder);
    }
    if (QFileInfo(repo.filePath(path)).isDir()) QDir(repo.filePath(path)).removeRecursively();
    repo.writeFile(path, QString::number(random()));
  };
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  int compared = 0;
  for (int step = 0; step < 40; ++step) {
    const int changes = 1 + int(random() % 4);
    for (int change = 0; change < changes; ++change) {
      const QStringList existing = files();
      // With no files yet, only writing a new one is possible, as the other cases pick from the
      // existing paths.
      switch (existing.isEmpty() ? 0 : random() % 5) {
        case 0:
        case 1: {
          QStringList parts;
          // Gives zero to two folders before the file name, so paths such as "b" or "a/src/b".
          for (unsigned depth = random() % 3; depth > 0; --depth) parts.append(pick(names));
          parts.append(pick(names));
          write(parts.join(QLatin1Char('/')));
          break;
        }
        case 2:
          QFile::remove(repo.filePath(pick(existing)));
          break;
        case 3:
          write(pick(existing));
          break;
        case 4: {
          // A file becomes a folder, or the folder that holds a file a file.
          const QString path = pick(existing);
          const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
          // For "a/b/c" this writes either a file "a/b", which takes away the folder, or a file
          // below "a/b/c", which turns that file into a folder. A top-level file can only become a
          // folder.
          write(slash >= 0 && random() % 2 ? path.left(slash) : path + QLatin1Char('/') + pick(names));
          break;
        }
      }
    }
    // A folder's last file gone leaves the step with no change: it still
    // makes a commit, which adds nothing.
    const QString id = repo.commitAll(QStringLiteral("Step %1").arg(step));
    SCOPED_TRACE(QStringLiteral("step %1").arg(step).toStdString());
    // The repository was opened before the loop, so this also needs it to find commits made since
    // then.
    const std::optional<Commit> commit = repository->commit(id);
    ASSERT_TRUE(commit);
    TreeCache cache(repository);
    Files expected;
    const std::optional<Tree> tree = cache.tree(commit->treeID());
    ASSERT_TRUE(tree);
    if (commit->parentCount() == 0) {
      appendAll(cache, *tree, QString(), expected);
    } else {
      const std::optional<Tree> parentTree = cache.tree(commit->firstParent()->treeID());
      ASSERT_TRUE(parentTree);
      appendAdded(cache, *tree, *parentTree, QString(), expected);
    }
    // Gets its own cache, so the trees already read for the expected list do not help the finder.
    AddedFileFinder finder(repository, std::make_shared<TreeCache>(repository));
    EXPECT_EQ(finder.addedFiles(*commit), expected);
    // From the trees' ids alone, as a walk that reads the commits elsewhere
    // asks, through a repository of its own.
    const std::shared_ptr<Repository> treeReader = Repository::make(repo.url(), false);
    AddedFileFinder idFinder(treeReader, std::make_shared<TreeCache>(treeReader));
    // No parent id stands for a root commit, where the whole tree counts as added.
    const std::optional<OID> parentTree =
        commit->parentCount() == 0 ? std::nullopt : std::optional<OID>(commit->firstParent()->treeID());
    EXPECT_EQ(idFinder.addedFiles(commit->treeID(), parentTree), expected);
    // Counts the steps with something to find, since a match between two empty lists proves
    // little.
    if (!expected.empty()) ++compared;
  }
  // The history is one that adds something in most of its steps.
  EXPECT_GT(compared, 20);
}

}  // namespace
