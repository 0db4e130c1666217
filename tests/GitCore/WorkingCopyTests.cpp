#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/CancellationToken.h"
#include "tests/GitCore/GitFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

struct Summary {
  DeltaType type;
  QString oldPath;
  QString newPath;
  QString digest;
  friend bool operator==(const Summary&, const Summary&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Summary& s) {
    return out << int(s.type) << ' ' << s.oldPath.toStdString() << " -> " << s.newPath.toStdString() << ' '
               << s.digest.toStdString();
  }
};

std::vector<Summary> summarise(const std::shared_ptr<Diff>& diff) {
  std::vector<Summary> result;
  if (!diff) return result;
  for (const Delta& delta : diff->deltas()) {
    result.push_back({delta.type, delta.oldFile ? delta.oldFile->path : QString(),
                      delta.newFile ? delta.newFile->path : QString(), delta.patch.hashString});
  }
  return result;
}

void setModificationTime(const QString& path, const struct timespec& time) {
  const struct timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct timespec modificationTime(const QString& path) {
  struct stat info {};
  ::lstat(path.toUtf8().constData(), &info);
  return info.st_mtim;
}

}  // namespace

TEST(WorkingCopy, CandidatePathDiffMatchesTheFullDiff) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> change;
  };
  const std::vector<Case> cases = {
      {"clean", [](test::GitRepo&) {}},
      {"modified", [](test::GitRepo& r) { r.writeFile(S("dir/a.txt"), S("a changed\n")); }},
      {"same size, time kept",
       [](test::GitRepo& r) {
         const auto before = modificationTime(r.filePath(S("same.txt")));
         r.writeFile(S("same.txt"), S("SAME\n"));
         setModificationTime(r.filePath(S("same.txt")), before);
       }},
      {"deleted", [](test::GitRepo& r) { QFile::remove(r.filePath(S("dir/a.txt"))); }},
      {"deleted folder", [](test::GitRepo& r) { QDir(r.filePath(S("dir"))).removeRecursively(); }},
      {"untracked file", [](test::GitRepo& r) { r.writeFile(S("new.txt"), S("new\n")); }},
      {"untracked in tracked folder", [](test::GitRepo& r) { r.writeFile(S("dir/sub/new.txt"), S("n\n")); }},
      {"untracked folder",
       [](test::GitRepo& r) {
         r.writeFile(S("fresh/one.txt"), S("1\n"));
         r.writeFile(S("fresh/deep/two.txt"), S("2\n"));
       }},
      {"ignored", [](test::GitRepo& r) { r.writeFile(S("build/out.o"), S("obj\n")); }},
      {"staged new then removed",
       [](test::GitRepo& r) {
         r.writeFile(S("staged.txt"), S("s\n"));
         r.git({S("add"), S("staged.txt")});
         QFile::remove(r.filePath(S("staged.txt")));
       }},
      {"staged and changed again",
       [](test::GitRepo& r) {
         r.writeFile(S("b.txt"), S("b staged\n"));
         r.git({S("add"), S("b.txt")});
         r.writeFile(S("b.txt"), S("b again\n"));
       }},
      {"mode change",
       [](test::GitRepo& r) {
         QFile::setPermissions(r.filePath(S("b.txt")),
                               QFile::permissions(r.filePath(S("b.txt"))) | QFile::ExeOwner);
       }},
      {"moved without git",
       [](test::GitRepo& r) { QFile::rename(r.filePath(S("long.txt")), r.filePath(S("moved.txt"))); }},
      {"staged move",
       [](test::GitRepo& r) {
         r.git({S("mv"), S("long.txt"), S("dir/long.txt")});
       }},
      {"file became a folder",
       [](test::GitRepo& r) {
         QFile::remove(r.filePath(S("b.txt")));
         r.writeFile(S("b.txt/inner"), S("i\n"));
       }},
      {"symlink retargeted",
       [](test::GitRepo& r) {
         QFile::remove(r.filePath(S("link")));
         ASSERT_EQ(::symlink("dir/a.txt", r.filePath(S("link")).toUtf8().constData()), 0);
       }},
      {"racily clean",
       [](test::GitRepo& r) {
         // Same size and time as its entry, rewritten within the second the
         // index was written.
         r.writeFile(S("racy.txt"), S("1111\n"));
         r.git({S("add"), S("racy.txt")});
         const auto stamp = modificationTime(r.filePath(S("racy.txt")));
         r.writeFile(S("racy.txt"), S("2222\n"));
         setModificationTime(r.filePath(S("racy.txt")), stamp);
       }},
      {"conflict",
       [](test::GitRepo& r) {
         r.git({S("checkout"), S("-q"), S("-b"), S("other")});
         r.commitFile(S("b.txt"), S("theirs\n"), S("theirs"));
         r.git({S("checkout"), S("-q"), S("main")});
         r.commitFile(S("b.txt"), S("ours\n"), S("ours"));
         int code = 0;
         r.git({S("merge"), S("-q"), S("other")}, &code);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.writeFile(S(".gitignore"), S("build/\n"));
    repo.writeFile(S("dir/a.txt"), S("a\n"));
    repo.writeFile(S("b.txt"), S("b\n"));
    repo.writeFile(S("same.txt"), S("same\n"));
    QString lines;
    for (int i = 0; i < 50; ++i)
      lines += S("a longer line of text ") + QString::number(i) + QLatin1Char('\n');
    repo.writeFile(S("long.txt"), lines);
    ASSERT_EQ(::symlink("b.txt", repo.filePath(S("link")).toUtf8().constData()), 0);
    repo.commitAll(S("base"));
    c.change(repo);
    auto repository = Repository::make(repo.url(), false);
    const auto expected = summarise(workspaceDiff(repository, QStringList()));
    const auto actual = summarise(workspaceDiff(repository));
    EXPECT_EQ(actual, expected);
  }
}

TEST(WorkingCopy, CandidatesAreTheChangedPathsOnly) {
  test::GitRepo repo;
  for (int i = 0; i < 20; ++i) repo.writeFile(S("f/file%1.txt").arg(i), S("x\n"));
  repo.writeFile(S("keep/a.txt"), S("a\n"));
  repo.commitAll(S("base"));
  // Let a second pass so that no entry is racily clean.
  repo.git({S("update-index"), S("--refresh")});
  ::sleep(1);
  repo.git({S("update-index"), S("--really-refresh")});
  repo.writeFile(S("f/file3.txt"), S("changed\n"));
  QFile::remove(repo.filePath(S("f/file7.txt")));
  repo.writeFile(S("new/inner.txt"), S("n\n"));
  auto repository = Repository::make(repo.url(), false);
  QStringList candidates = workspaceCandidatePaths(repository);
  candidates.sort();
  EXPECT_EQ(candidates, (QStringList{S("f/file3.txt"), S("f/file7.txt"), S("new/")}));
}

TEST(WorkingCopy, CancelledScanGivesNoDiff) {
  test::GitRepo repo;
  repo.commitFile(S("a"), S("a\n"), S("one"));
  repo.writeFile(S("a"), S("b\n"));
  auto repository = Repository::make(repo.url(), false);
  platform::CancellationToken token;
  token.cancel();
  platform::CancellationToken::Scope scope(token);
  EXPECT_FALSE(workspaceDiff(repository));
}

TEST(WorkingCopy, UnbornBranchComparesAgainstTheEmptyTree) {
  test::GitRepo repo;
  repo.writeFile(S("a"), S("a\n"));
  repo.writeFile(S("b"), S("b\n"));
  repo.git({S("add"), S("a")});
  auto repository = Repository::make(repo.url(), false);
  test::LogCapture log;  // HEAD cannot be read
  const auto summary = summarise(workspaceDiff(repository));
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].type, DeltaType::added);
  EXPECT_EQ(summary[1].type, DeltaType::untracked);
}

TEST(WorkingCopy, FileStatuses) {
  test::GitRepo repo;
  repo.writeFile(S(".gitignore"), S("*.log\n"));
  repo.writeFile(S("both"), S("1\n"));
  repo.writeFile(S("staged"), S("1\n"));
  repo.writeFile(S("work"), S("1\n"));
  repo.writeFile(S("moved"), S("1\n"));
  repo.commitAll(S("base"));
  auto repository = Repository::make(repo.url(), false);
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());
  repo.writeFile(S("untracked"), S("u\n"));
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());

  repo.writeFile(S("both"), S("2\n"));
  repo.writeFile(S("staged"), S("2\n"));
  repo.git({S("add"), S("both"), S("staged")});
  repo.writeFile(S("both"), S("3\n"));
  repo.writeFile(S("work"), S("2\n"));
  repo.git({S("mv"), S("moved"), S("renamed")});
  repo.writeFile(S("debug.log"), S("l\n"));

  const auto byPath = [](const std::vector<FileStatus>& statuses,
                         const char* path) -> std::optional<FileStatus> {
    for (const FileStatus& status : statuses) {
      const auto& side = status.unstaged ? status.unstaged : status.staged;
      if (side && side->newFile && side->newFile->path == S(path)) return status;
    }
    return std::nullopt;
  };
  const auto statuses = workspaceFileStatuses(*repository, false, false);
  EXPECT_EQ(statuses.size(), 5u);  // both, staged, work, moved, renamed
  const auto both = byPath(statuses, "both");
  ASSERT_TRUE(both && both->staged && both->unstaged);
  EXPECT_EQ(both->staged->status, DeltaType::modified);
  EXPECT_EQ(both->unstaged->status, DeltaType::modified);
  EXPECT_FALSE(byPath(statuses, "staged")->unstaged);
  EXPECT_FALSE(byPath(statuses, "work")->staged);
  EXPECT_EQ(byPath(statuses, "moved")->staged->status, DeltaType::deleted);
  EXPECT_EQ(byPath(statuses, "renamed")->staged->status, DeltaType::added);
  EXPECT_FALSE(byPath(statuses, "debug.log"));

  const auto withIgnored = workspaceFileStatuses(*repository, true, false);
  const auto log = byPath(withIgnored, "debug.log");
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->isIgnored());
}

TEST(WorkingCopy, FileStatusesOfABareRepositoryFail) {
  test::GitRepo repo(false);
  repo.git({S("init"), S("-q"), S("--bare")});
  auto repository = Repository::make(repo.url(), false);
  test::LogCapture log;
  EXPECT_THROW(workspaceFileStatuses(*repository, false, false), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(WorkingCopy, StagingPaths) {
  test::GitRepo repo;
  repo.writeFile(S("a"), S("1\n"));
  repo.writeFile(S("gone"), S("1\n"));
  repo.writeFile(S("*"), S("star\n"));
  repo.commitAll(S("base"));
  repo.writeFile(S("a"), S("2\n"));
  repo.writeFile(S("b"), S("new\n"));
  repo.writeFile(S("*"), S("star changed\n"));
  QFile::remove(repo.filePath(S("gone")));
  auto repository = Repository::make(repo.url(), false);
  const auto index = repository->index();
  ASSERT_TRUE(index);
  index->stage({S("gone"), S("*")});
  // Literal paths: "*" stages that file alone.
  EXPECT_EQ(repo.git({S("diff"), S("--cached"), S("--name-status")}), S("M\t*\nD\tgone"));
  index->stage({S("a"), S("b")});
  EXPECT_EQ(repo.git({S("status"), S("--porcelain")}), S("M  *\nM  a\nA  b\nD  gone"));
}

TEST(WorkingCopy, StagingResolvesAConflict) {
  test::GitRepo repo;
  repo.commitFile(S("f"), S("base\n"), S("base"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("other")});
  repo.commitFile(S("f"), S("theirs\n"), S("theirs"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("f"), S("ours\n"), S("ours"));
  int code = 0;
  repo.git({S("merge"), S("-q"), S("other")}, &code);
  ASSERT_NE(code, 0);
  repo.writeFile(S("f"), S("merged\n"));
  auto repository = Repository::make(repo.url(), false);
  repository->index()->stage({S("f")});
  EXPECT_EQ(repo.git({S("status"), S("--porcelain")}), S("M  f"));
  EXPECT_FALSE(repository->index()->hasConflicts());
}
