#include "GitCore/diff/Diff.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using namespace vantry;

namespace {

using vantry::test::S;

// Twenty lines that no other file shares.
QString uniqueText(int file) {
  QString text;
  for (int i = 0; i < 20; ++i) text += S("file %1 line %2 of its own\n").arg(file).arg(i);
  return text;
}

Tree treeOf(const std::shared_ptr<Repository>& repository, const QString& revision) {
  return repository->withLock([&] { return repository->commit(revision)->unlockedTree(); });
}

// new path -> (old path, similarity) of every rename in the diff.
using Renames = std::map<QString, std::pair<QString, int>>;

Renames renames(const std::shared_ptr<Repository>& repository, const QStringList& pathspec = {}) {
  return withGitStrArray(pathspec, [&](git_strarray& array) {
    git_diff_options options = Diff::makeOptions();
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    if (!pathspec.isEmpty()) options.pathspec = array;
    const auto diff = Diff::treeToTreeLocked(options, repository, treeOf(repository, S("HEAD^")),
                                             treeOf(repository, S("HEAD")),
                                             Diff::FindRenamesAndCopiesOptions{false, false, true});
    Renames result;
    for (const DeltaLite& delta : diff->liteDeltas()) {
      if (delta.type == DeltaType::renamed)
        result[delta.newFile->path] = {delta.oldFile->path, int(delta.similarity)};
    }
    return result;
  });
}

// The same from the git command: "R<score>\told\tnew" lines.
Renames gitRenames(test::GitRepo& repo) {
  Renames result;
  const QString output =
      repo.git({S("diff-tree"), S("-r"), S("-M"), S("--name-status"), S("HEAD^"), S("HEAD")});
  for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() == 3 && fields[0].startsWith(QLatin1Char('R')))
      result[fields[2]] = {fields[1], fields[0].mid(1).toInt()};
  }
  return result;
}

size_t countExact(const Renames& renames) {
  size_t count = 0;
  for (const auto& entry : renames) count += entry.second.second == 100;
  return count;
}

}  // namespace

// A commit that moves 1,000 files, 800 unchanged and 200 changed in one line
// of twenty. Every unchanged file is an exact rename whatever the candidate
// limit; a changed one is never called 100% similar.
TEST(RenameDetection, ExactRenamesBeyondTheCandidateLimit) {
  constexpr int kFiles = 1000;
  constexpr int kChanged = 200;
  test::GitRepo repo;
  for (int i = 0; i < kFiles; ++i)
    repo.writeFile(S("old/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), uniqueText(i));
  repo.commitAll(S("files"));
  repo.git({S("mv"), S("old"), S("new")});
  for (int i = 0; i < kChanged; ++i) {
    // Spread over the list, so that changed and unchanged files alternate.
    const int file = i * (kFiles / kChanged);
    repo.writeFile(S("new/f%1.txt").arg(file, 4, 10, QLatin1Char('0')),
                   uniqueText(file).replace(S("line 7 of"), S("line 7 changed, of")));
  }
  repo.commitAll(S("moved"));
  const auto repository = Repository::make(repo.url(), false);

  const Renames ours = renames(repository);
  const Renames git = gitRenames(repo);
  std::cout << "renames of a 1,000-file move: ours " << ours.size() << " (" << countExact(ours)
            << " at 100%), git diff-tree -M " << git.size() << " (" << countExact(git) << " at 100%)\n";
  EXPECT_EQ(countExact(git), size_t(kFiles - kChanged));
  EXPECT_EQ(countExact(ours), countExact(git));
  for (const auto& [newPath, rename] : ours) {
    SCOPED_TRACE(newPath.toStdString());
    const auto theirs = git.find(newPath);
    ASSERT_NE(theirs, git.end());
    EXPECT_EQ(rename.first, theirs->second.first);
    EXPECT_EQ(rename.second == 100, theirs->second.second == 100);
  }
}

// The path filter asks for one new path against every deleted path of the
// commit; the source of an unchanged move may sort far behind the limit.
TEST(RenameDetection, OneTargetAgainstManySources) {
  test::GitRepo repo;
  for (int i = 0; i < 300; ++i) repo.writeFile(S("a/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), uniqueText(i));
  repo.commitAll(S("files"));
  repo.git({S("rm"), S("-q"), S("-r"), S("a")});
  repo.writeFile(S("b/moved.txt"), uniqueText(290));
  repo.commitAll(S("moved one, deleted the rest"));
  const auto repository = Repository::make(repo.url(), false);

  QStringList pathspec{S("b/moved.txt")};
  for (int i = 0; i < 300; ++i) pathspec.append(S("a/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
  EXPECT_EQ(renames(repository, pathspec), (Renames{{S("b/moved.txt"), {S("a/f290.txt"), 100}}}));
}

TEST(RenameDetection, OnlyTheSameObjectIsFullySimilar) {
  test::GitRepo repo;
  QString large;
  for (int i = 0; i < 400; ++i) large += S("a line of a large file, number %1\n").arg(i);
  ASSERT_GT(large.size(), 3 * 4096);
  repo.writeFile(S("large.txt"), large);
  repo.writeFile(S("spaced.txt"), uniqueText(1));
  repo.writeFile(S("same.txt"), uniqueText(2));
  repo.commitAll(S("files"));
  repo.git({S("mv"), S("large.txt"), S("large-moved.txt")});
  repo.git({S("mv"), S("spaced.txt"), S("spaced-moved.txt")});
  repo.git({S("mv"), S("same.txt"), S("same-moved.txt")});
  // A change far behind the first 4,096 bytes, and one of whitespace only.
  repo.writeFile(S("large-moved.txt"), QString(large).replace(S("number 350\n"), S("number 350 changed\n")));
  repo.writeFile(S("spaced-moved.txt"), QString(uniqueText(1)).replace(S("line 3 "), S("line  3 ")));
  repo.commitAll(S("moved"));
  const auto repository = Repository::make(repo.url(), false);

  const Renames ours = renames(repository);
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours.at(S("same-moved.txt")).second, 100);
  for (const char* path : {"large-moved.txt", "spaced-moved.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_GE(ours.at(S(path)).second, 50);
    EXPECT_LT(ours.at(S(path)).second, 100);
  }
}

// A file paired by the exact search keeps its pair, however like it a file
// deleted in the same commit is.
TEST(RenameDetection, ExactPairsStayPaired) {
  test::GitRepo repo;
  repo.writeFile(S("a.txt"), uniqueText(1));
  repo.writeFile(S("c.txt"), QString(uniqueText(1)).replace(S("line 4 of"), S("line 4 changed, of")));
  repo.commitAll(S("files"));
  repo.git({S("mv"), S("a.txt"), S("b.txt")});
  repo.git({S("rm"), S("-q"), S("c.txt")});
  repo.commitAll(S("moved one, deleted its look-alike"));
  const auto repository = Repository::make(repo.url(), false);
  test::LogCapture log;
  EXPECT_EQ(renames(repository), (Renames{{S("b.txt"), {S("a.txt"), 100}}}));
  EXPECT_TRUE(log.messages().empty());
}
