/*
 * Builds small git repositories on disk, changes them in many ways and checks what the library
 * says of the working copy: its diff, the candidate paths of the pre-scan, the file statuses and
 * staging. Many expected answers come from a second route to the same result: the diff made
 * without the pre-scan, patches made one at a time on one thread, or git's own status output. The
 * table-driven tests prepare a fresh repository per case, make the change and then open the
 * Repository, so that it reads the finished state.
 */
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/IndexStage.h"
#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/CancellationToken.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <set>

using namespace vantry;

namespace {

using vantry::test::S;

// One delta boiled down to what two diffs are compared by: its type, both paths and the hash of
// its patch. The stream operator lets a failed expectation print it readably.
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
  // A null diff gives an empty list, just as a diff without deltas does.
  if (!diff) return result;
  for (const Delta& delta : *diff->sharedDeltas()) {
    // A side the delta lacks becomes an empty path, which diffPaths uses to tell when to fall back
    // to the old one.
    result.push_back({delta.type, delta.oldFile ? delta.oldFile->path : QString(),
                      delta.newFile ? delta.newFile->path : QString(), delta.patch.hashString});
  }
  return result;
}

// The work tree's diff again, renames found (as its lite deltas are read)
// and every patch made in turn on this thread, in the order the diff's
// deltas come in.
std::vector<Delta> patchesMadeOneAtATime(const std::shared_ptr<Repository>& repository) {
  const auto again = workspaceDiff(repository);
  // Called for its effect on the diff, and so before numberOfDeltas() is read: pairing a deletion
  // with an addition turns two deltas into one.
  again->unsortedLiteDeltas();
  std::vector<Delta> oneByOne;
  // The raw diff and repository handles are used under the repository's lock for the whole loop.
  repository->withLock([&] {
    for (size_t i = 0; i < again->numberOfDeltas(); ++i)
      oneByOne.push_back(
          Delta::fromDiff(again->handle(), i, false, again->patchMaker(), again->repository()->handle()));
  });
  // The callers compare the two lists index by index, so the order has to match before the patches
  // can.
  return sortedByDirectoryAndFilename(std::move(oneByOne));
}

QString numberedLines(int count, const char* prefix = "line") {
  QString text;
  for (int i = 1; i <= count; ++i) text += S("%1 %2\n").arg(QLatin1String(prefix)).arg(i);
  return text;
}

// Sets the access and modification times alike. AT_SYMLINK_NOFOLLOW dates a link itself and not
// its target, in step with the lstat in modificationTime. ASSERT needs a function that returns
// void.
void setModificationTime(const QString& path, const struct timespec& time) {
  const struct timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct timespec modificationTime(const QString& path) {
  struct stat info {};
  ::lstat(path.toUtf8().constData(), &info);
  return info.st_mtim;
}

// Dates every tracked file a minute back and lets the index record it, so
// that no entry is racily clean and the pre-scan leaves unchanged files out.
void ageTrackedFiles(test::GitRepo& repo) {
  struct timespec past {};
  ::clock_gettime(CLOCK_REALTIME, &past);
  // git does not trust an entry whose file time is not older than the index, so a minute puts the
  // files clearly before it.
  past.tv_sec -= 60;
  // ls-files lists gitlinks too, so the folder of a submodule is dated along with the files.
  for (const QString& path : repo.git({S("ls-files")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    setModificationTime(repo.filePath(path), past);
  int code = 0;
  // --refresh stores the new times in the index. -q goes on past entries that need an update, and
  // the exit status is received in code without being checked.
  repo.git({S("update-index"), S("-q"), S("--refresh")}, &code);
}

}  // namespace

// Each case changes a fresh build of the same base, and the diff narrowed by the pre-scan must
// equal the one over the whole work tree. An empty QStringList asks for the whole; leaving the
// argument out runs the pre-scan.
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
         // The old and the new text are both five bytes with the newline. Putting the old time
         // back leaves size and modification time as the index has them, so neither shows the
         // change.
         const auto before = modificationTime(r.filePath(S("same.txt")));
         r.writeFile(S("same.txt"), S("SAME\n"));
         setModificationTime(r.filePath(S("same.txt")), before);
       }},
      {"deleted", [](test::GitRepo& r) { QFile::remove(r.filePath(S("dir/a.txt"))); }},
      {"deleted folder", [](test::GitRepo& r) { QDir(r.filePath(S("dir"))).removeRecursively(); }},
      {"untracked file", [](test::GitRepo& r) { r.writeFile(S("new.txt"), S("new\n")); }},
      {"untracked in tracked folder", [](test::GitRepo& r) { r.writeFile(S("dir/sub/new.txt"), S("n\n")); }},
      {"untracked beside tracked files at several depths",
       [](test::GitRepo& r) {
         // The top, dir, dir/deep/er and other each have tracked files of their own, so none of
         // these new files stands for a wholly untracked folder.
         r.writeFile(S("top.txt"), S("t\n"));
         r.writeFile(S("dir/new.txt"), S("1\n"));
         r.writeFile(S("dir/deep/er/new.txt"), S("3\n"));
         r.writeFile(S("other/new.txt"), S("o\n"));
       }},
      {"untracked folders inside tracked folders",
       [](test::GitRepo& r) {
         // The fresh folders hold nothing tracked, while the folder above each of them leads to
         // tracked files.
         r.writeFile(S("dir/fresh/one.txt"), S("1\n"));
         r.writeFile(S("dir/deep/fresh/two/three.txt"), S("3\n"));
         r.writeFile(S("dir/deep/er/fresh/four.txt"), S("4\n"));
       }},
      {"untracked beside a changed tracked file",
       [](test::GitRepo& r) {
         // A changed tracked file and a new file share dir/deep/er, so that one folder has to
         // yield both.
         r.writeFile(S("dir/deep/er/c.txt"), S("c changed\n"));
         r.writeFile(S("dir/deep/er/d.txt"), S("d\n"));
         r.writeFile(S("other/e.txt"), S("e\n"));
       }},
      {"empty folders",
       [](test::GitRepo& r) {
         // git tracks no folders, so empty ones are not a change, at the top or inside a tracked
         // folder.
         QDir(r.path()).mkpath(S("dir/empty"));
         QDir(r.path()).mkpath(S("nothing/at/all"));
       }},
      {"untracked folder",
       [](test::GitRepo& r) {
         r.writeFile(S("fresh/one.txt"), S("1\n"));
         r.writeFile(S("fresh/deep/two.txt"), S("2\n"));
       }},
      {"ignored", [](test::GitRepo& r) { r.writeFile(S("build/out.o"), S("obj\n")); }},
      {"staged new then removed",
       [](test::GitRepo& r) {
         // The file ends up in the index alone, in neither HEAD nor the work tree.
         r.writeFile(S("staged.txt"), S("s\n"));
         r.git({S("add"), S("staged.txt")});
         QFile::remove(r.filePath(S("staged.txt")));
       }},
      {"staged and changed again",
       [](test::GitRepo& r) {
         // b.txt now has three texts: "b" in HEAD, "b staged" in the index and "b again" in the
         // work tree.
         r.writeFile(S("b.txt"), S("b staged\n"));
         r.git({S("add"), S("b.txt")});
         r.writeFile(S("b.txt"), S("b again\n"));
       }},
      {"mode change",
       [](test::GitRepo& r) {
         // Adding the owner's execute bit turns the mode git records from 100644 to 100755 and
         // leaves the contents alone.
         QFile::setPermissions(r.filePath(S("b.txt")),
                               QFile::permissions(r.filePath(S("b.txt"))) | QFile::ExeOwner);
       }},
      {"moved without git",
       [](test::GitRepo& r) { QFile::rename(r.filePath(S("long.txt")), r.filePath(S("moved.txt"))); }},
      {"staged move",
       [](test::GitRepo& r) {
         // Unlike the plain rename in the case above, the index knows of this move: it holds
         // dir/long.txt and no long.txt.
         r.git({S("mv"), S("long.txt"), S("dir/long.txt")});
       }},
      {"file became a folder",
       [](test::GitRepo& r) {
         // The file has to go first, because a folder cannot be made under a name in use.
         QFile::remove(r.filePath(S("b.txt")));
         r.writeFile(S("b.txt/inner"), S("i\n"));
       }},
      {"symlink retargeted",
       [](test::GitRepo& r) {
         // symlink fails on an existing name, so the old link is removed first. What git stores
         // for a link is its target, here b.txt before and dir/a.txt after.
         QFile::remove(r.filePath(S("link")));
         ASSERT_EQ(::symlink("dir/a.txt", r.filePath(S("link")).toUtf8().constData()), 0);
       }},
      {"racily clean",
       [](test::GitRepo& r) {
         // Same size and time as its entry, rewritten within the second the
         // index was written.
         r.writeFile(S("racy.txt"), S("1111\n"));
         // The entry takes the size and time of the first text. Once the time is put back after
         // the rewrite, just the contents can tell that the file changed.
         r.git({S("add"), S("racy.txt")});
         const auto stamp = modificationTime(r.filePath(S("racy.txt")));
         r.writeFile(S("racy.txt"), S("2222\n"));
         setModificationTime(r.filePath(S("racy.txt")), stamp);
       }},
      {"conflict",
       [](test::GitRepo& r) {
         // The new branch starts at the base commit and then both branches change b.txt, so the
         // merge stops and leaves the base, ours and theirs entries in the index. Its non-zero
         // exit status goes to code.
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
    // A fresh repository per case keeps one change from reaching the next.
    test::GitRepo repo;
    repo.writeFile(S(".gitignore"), S("build/\n"));
    repo.writeFile(S("dir/a.txt"), S("a\n"));
    repo.writeFile(S("dir/deep/er/c.txt"), S("c\n"));
    repo.writeFile(S("other/o.txt"), S("o\n"));
    repo.writeFile(S("b.txt"), S("b\n"));
    repo.writeFile(S("same.txt"), S("same\n"));
    QString lines;
    for (int i = 0; i < 50; ++i)
      lines += S("a longer line of text ") + QString::number(i) + QLatin1Char('\n');
    repo.writeFile(S("long.txt"), lines);
    // The link is part of the base commit, so that a case can retarget a tracked link.
    ASSERT_EQ(::symlink("b.txt", repo.filePath(S("link")).toUtf8().constData()), 0);
    repo.commitAll(S("base"));
    // This has to come before the change: done afterwards it would redate the files whose times
    // the cases set on purpose.
    ageTrackedFiles(repo);
    c.change(repo);
    // Opened after the change, so that no state read earlier can be reused.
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
  // The order in which the scan finds the paths is not part of the check.
  candidates.sort();
  // keep/a.txt and the 18 untouched files under f are left out. The deleted file counts as
  // changed, and the untracked folder is named once, with a slash, rather than by the file in it.
  EXPECT_EQ(candidates, (QStringList{S("f/file3.txt"), S("f/file7.txt"), S("new/")}));
}

// Enough changed files that workers share the patches, of every kind a work
// tree holds: changed, staged, deleted, untracked, renamed in the index and
// edited since, and a file whose time alone changed.
TEST(WorkingCopy, PatchesMadeOnSeveralThreadsAreTheOnesMadeOneAtATime) {
  test::GitRepo repo;
  for (int i = 0; i < 160; ++i) repo.writeFile(S("d%1/f%2.txt").arg(i % 7).arg(i), numberedLines(20 + i % 9));
  for (int i = 0; i < 4; ++i) repo.writeFile(S("old/r%1.txt").arg(i), numberedLines(40 + i, "moved"));
  repo.commitAll(S("one"));
  for (int i = 0; i < 160; ++i) {
    const QString path = S("d%1/f%2.txt").arg(i % 7).arg(i);
    // Of the 160 files, 18 are deleted (0, 9, ... 153), 18 get another time with the same text (1,
    // 10, ... 154) and the other 124 gain a last line. Those of the 124 whose i divides by 5 are
    // staged as well.
    if (i % 9 == 0) {
      QFile::remove(repo.filePath(path));
    } else if (i % 9 == 1) {
      setModificationTime(repo.filePath(path), {1000000000, 0});
    } else {
      repo.writeFile(path, numberedLines(20 + i % 9) + S("tail %1\n").arg(i));
      if (i % 5 == 0) repo.git({S("add"), path});
    }
  }
  for (int i = 0; i < 12; ++i) repo.writeFile(S("new/n%1.txt").arg(i), numberedLines(3 + i, "new"));
  // git mv into a folder needs that folder to exist.
  QDir().mkpath(repo.filePath(S("moved")));
  for (int i = 0; i < 4; ++i) repo.git({S("mv"), S("old/r%1.txt").arg(i), S("moved/r%1.txt").arg(i)});
  // Rebuilds the 40 committed lines of r0 and adds one, so the index holds a pure move while the
  // work tree has an edit on top of it.
  repo.writeFile(S("moved/r0.txt"), numberedLines(40, "moved") + S("edited\n"));
  auto repository = Repository::make(repo.url(), false);

  const auto diff = workspaceDiff(repository);
  ASSERT_TRUE(diff);
  const std::vector<Delta> whole = diff->deltas();
  const std::vector<Delta> oneByOne = patchesMadeOneAtATime(repository);
  // The 18 deletions and 124 edits make 142 deltas before any untracked or renamed file is
  // counted. The floor keeps the comparison from passing on two nearly empty lists.
  ASSERT_GT(whole.size(), 140u);
  // The loop below indexes both lists by the size of one, so unequal sizes must end the test here.
  ASSERT_EQ(whole.size(), oneByOne.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(whole[i].displayPath().toStdString());
    EXPECT_EQ(whole[i], oneByOne[i]);
    EXPECT_EQ(whole[i].patch.hunks, oneByOne[i].patch.hunks);
  }
}

// The encoded answer for a generated work tree of every kind of file a
// change can meet (text with and without final newlines, CRLF as committed
// and as a filter makes it, binary, empty and emptied with and without the
// filter, deleted, untracked, renamed in the index and edited, a gitlink)
// is the one every patch made in turn on one thread gives.
TEST(WorkingCopy, AnswerIsTheOneMadeOneAtATimeOverGeneratedWorkTrees) {
  test::GitRepo repo;
  // The seed is fixed and the C++ standard defines the generator's sequence, so each run draws the
  // same texts and the same changes.
  std::mt19937 random(7);
  // Each row carries a number from 0 to 49, and without finalNewline the last row has no ending. A
  // call draws new numbers, so equal arguments do not give equal texts.
  const auto lines = [&](int count, const char* end, bool finalNewline) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
      text += "row " + QByteArray::number(int(random() % 50));
      if (i + 1 < count || finalNewline) text += end;
    }
    return text;
  };
  repo.writeFile(S(".gitattributes"), S("eol/* text eol=crlf\n"));
  constexpr int kFiles = 240;
  // i mod 6 picks the folder: f9.txt lands in crlf and f10.txt in eol, the folder the attribute
  // above applies to.
  const auto pathOf = [](int i) {
    static const char* const kFolders[] = {"a", "a/deep", "b", "crlf", "eol", "z"};
    return S("%1/f%2.txt").arg(QLatin1String(kFolders[i % 6])).arg(i);
  };
  // The order of the checks matters where they overlap: file 51 is CR LF text because it lies in
  // crlf, although 51 divides by 17, and file 0 divides by both 17 and 23 and becomes binary. File
  // 23 is an empty one.
  const auto contents = [&](int i) {
    if (i % 6 == 3) return lines(5 + i % 13, "\r\n", i % 4 != 0);
    // The length is passed because the literal holds a zero byte, at which a plain conversion
    // would stop. That byte is also what makes git take the file for binary.
    if (i % 17 == 0) return QByteArray("bin\0ary", 7) + lines(3, "\n", true);
    if (i % 23 == 0) return QByteArray();
    return lines(5 + i % 13, "\n", i % 5 != 0);
  };
  for (int i = 0; i < kFiles; ++i) repo.writeBytes(pathOf(i), contents(i));
  for (int i = 0; i < 4; ++i) repo.writeBytes(S("old/r%1.txt").arg(i), lines(30, "\n", true));
  repo.commitAll(S("one"));
  for (int i = 0; i < kFiles; ++i) {
    const QString path = pathOf(i);
    // The draw is 0 to 6: 0 deletes, 1 empties, 2 makes the file binary, 3 leaves it as committed,
    // and 4 to 6 rewrite it, three chances in seven.
    switch (random() % 7) {
      case 0:
        QFile::remove(repo.filePath(path));
        break;
      case 1:
        repo.writeBytes(path, QByteArray());
        break;
      case 2:
        // contents(i) draws its rows anew, so this is not the committed text with a tail but
        // another text of the same shape, made binary by the zero byte.
        repo.writeBytes(path, contents(i) + QByteArray("\0tail", 5));
        break;
      case 3:
        break;
      default:
        // Files in the crlf folder keep CR LF, so that their endings stay as committed; a further
        // draw decides on the final newline.
        repo.writeBytes(path, lines(5 + i % 11, i % 6 == 3 ? "\r\n" : "\n", random() % 2 == 0));
    }
  }
  for (int i = 0; i < 10; ++i) {
    // Files 0, 3, 6 and 9 are empty and the others have i rows without a final newline. The same
    // bytes go to new and to eol, so each shape is met both without and with the filter.
    const QByteArray text = i % 3 == 0 ? QByteArray() : lines(i, "\n", false);
    repo.writeBytes(S("new/n%1.txt").arg(i), text);
    repo.writeBytes(S("eol/n%1.txt").arg(i), text);
  }
  QDir().mkpath(repo.filePath(S("moved")));
  for (int i = 0; i < 4; ++i) repo.git({S("mv"), S("old/r%1.txt").arg(i), S("moved/r%1.txt").arg(i)});
  // r1 was moved in the index just above and now gets freshly drawn rows, so the work tree departs
  // from the moved text.
  repo.writeBytes(S("moved/r1.txt"), lines(30, "\n", false));
  // Puts a gitlink (mode 160000) named sub straight into the index, pointing at this repository's
  // own commit. No folder of that name is made in the work tree.
  repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("160000,%1,sub").arg(repo.head())});
  auto repository = Repository::make(repo.url(), false);

  const auto diff = workspaceDiff(repository);
  ASSERT_TRUE(diff);
  const std::vector<Delta> whole = diff->deltas();
  const std::vector<Delta> oneByOne = patchesMadeOneAtATime(repository);
  // About six in seven of the 240 files are touched, some 206, so a floor of 150 leaves room for
  // the draws.
  ASSERT_GT(whole.size(), 150u);
  // Path and status are the same constants for both sides, so the deltas alone can make the
  // encodings differ.
  const auto encoded = [](const std::vector<Delta>& deltas) {
    return LocalChangesDiffWrapper(S("/r"), DiffResolverStatus::full, deltas).encode();
  };
  EXPECT_TRUE(encoded(whole).equals(encoded(oneByOne)));
  ASSERT_EQ(whole.size(), oneByOne.size());
  // The encoded comparison above says just that something differs; going through the deltas names
  // the path.
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(whole[i].displayPath().toStdString());
    EXPECT_EQ(whole[i], oneByOne[i]);
  }
}

TEST(WorkingCopy, CancelledScanGivesNoDiff) {
  test::GitRepo repo;
  repo.commitFile(S("a"), S("a\n"), S("one"));
  repo.writeFile(S("a"), S("b\n"));
  // The file has a real change by now, so a null diff can be put down to the cancelled token. The
  // call takes no token as an argument; it is reached through the Scope, which must be alive while
  // the diff is made.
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
  // With no commit to compare with, the staged a counts as added, while b, which the index does
  // not know, is untracked.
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
  // A clean tree gives no statuses, and the untracked file written next does not change that.
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());
  repo.writeFile(S("untracked"), S("u\n"));
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());

  repo.writeFile(S("both"), S("2\n"));
  repo.writeFile(S("staged"), S("2\n"));
  // "both" is staged here and then changed again, so it differs on each side, while "staged" and
  // "work" differ on one side each.
  repo.git({S("add"), S("both"), S("staged")});
  repo.writeFile(S("both"), S("3\n"));
  repo.writeFile(S("work"), S("2\n"));
  repo.git({S("mv"), S("moved"), S("renamed")});
  repo.writeFile(S("debug.log"), S("l\n"));

  // Looks a status up by the new path of its unstaged side, or of its staged side when there is no
  // unstaged one. A deletion is found this way too, as its newFile still carries the path; the
  // lookup of "moved" counts on that.
  const auto byPath = [](const std::vector<FileStatus>& statuses,
                         const char* path) -> std::optional<FileStatus> {
    for (const FileStatus& status : statuses) {
      const auto& side = status.unstaged ? status.unstaged : status.staged;
      if (side && side->newFile && side->newFile->path == S(path)) return status;
    }
    return std::nullopt;
  };
  const auto statuses = workspaceFileStatuses(*repository, false, false);
  // The git mv is not paired into a rename, so its two paths are separate entries. The untracked
  // and the ignored file are left out.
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

  // The first flag asks for ignored files as well, so debug.log appears now.
  const auto withIgnored = workspaceFileStatuses(*repository, true, false);
  const auto log = byPath(withIgnored, "debug.log");
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->isIgnored());
}

TEST(WorkingCopy, FileStatusesOfABareRepositoryFail) {
  test::GitRepo repo(false);
  // The test runs git init itself to get a bare repository, hence the false above. There is no
  // work tree to compare, so the status call throws and logs one libgit2 error.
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
  // A file really named * tells a literal path from a pattern, which would match a and b too.
  repo.writeFile(S("*"), S("star\n"));
  repo.commitAll(S("base"));
  repo.writeFile(S("a"), S("2\n"));
  repo.writeFile(S("b"), S("new\n"));
  repo.writeFile(S("*"), S("star changed\n"));
  QFile::remove(repo.filePath(S("gone")));
  auto repository = Repository::make(repo.url(), false);
  const auto index = repository->index();
  ASSERT_TRUE(index);
  // Staging a path whose file is gone stages its deletion. The change to a and the new b wait for
  // the second call on the same index.
  stage(*index, {S("gone"), S("*")});
  // Literal paths: "*" stages that file alone.
  EXPECT_EQ(repo.git({S("diff"), S("--cached"), S("--name-status")}), S("M\t*\nD\tgone"));
  stage(*index, {S("a"), S("b")});
  // The second column is blank on each line, so nothing is left unstaged.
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
  // A merge that went through would leave no conflict to resolve, so the test ends here if the
  // exit status is 0.
  ASSERT_NE(code, 0);
  // The text differs from the one in HEAD, so the staged file shows as M; staging the HEAD text
  // would show no change.
  repo.writeFile(S("f"), S("merged\n"));
  auto repository = Repository::make(repo.url(), false);
  stage(*repository->index(), {S("f")});
  EXPECT_EQ(repo.git({S("status"), S("--porcelain")}), S("M  f"));
  EXPECT_FALSE(repository->index()->hasConflicts());
}

namespace {

// Letters as in git's short status, with a blank for a side without a change and ? for the types
// not listed.
char porcelainLetter(const std::optional<DeltaStatus>& side) {
  if (!side) return ' ';
  switch (side->status) {
    case DeltaType::added:
      return 'A';
    case DeltaType::deleted:
      return 'D';
    case DeltaType::modified:
      return 'M';
    case DeltaType::renamed:
      return 'R';
    case DeltaType::typeChange:
      return 'T';
    default:
      return '?';
  }
}

// Path -> the two status letters (staged, then not staged) of every entry.
std::map<QString, QString> statusLetters(const std::vector<FileStatus>& statuses) {
  std::map<QString, QString> result;
  for (const FileStatus& status : statuses) {
    // An entry is taken to have at least one side, and the chosen one is dereferenced on that
    // ground. Its old file gives the path when there is no new one.
    const auto& side = status.unstaged ? status.unstaged : status.staged;
    const auto& file = side->newFile ? side->newFile : side->oldFile;
    result[file->path] =
        QString(QLatin1Char(porcelainLetter(status.staged))) + QLatin1Char(porcelainLetter(status.unstaged));
  }
  return result;
}

// The same from `git status --porcelain=v2` (whose lines of changed entries
// are "1 XY ... path", "." for an unchanged side).
std::map<QString, QString> gitStatusLetters(test::GitRepo& repo) {
  std::map<QString, QString> result;
  // Untracked files are turned off because the statuses compared with this leave them out.
  const QString output = repo.git({S("status"), S("--porcelain=v2"), S("--untracked-files=no")});
  for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char(' '));
    // A line for an ordinary change has nine fields: the 1, the two letters, the submodule state,
    // three modes, two ids and the path. Lines for renames (2) and conflicts (u) are passed over.
    // Splitting at spaces would give just the last word of a path holding some, so the fixtures'
    // paths must have none.
    if (fields.size() >= 9 && fields[0] == S("1"))
      result[fields.last()] = QString(fields[1]).replace(QLatin1Char('.'), QLatin1Char(' '));
  }
  return result;
}

}  // namespace

// Submodules as git shows them: the working-copy diff (with or without the
// pre-scan) lists none of them, the statuses agree with git's.
TEST(WorkingCopy, SubmoduleSituations) {
  test::GitRepo library;
  // The library gets two commits so that a case can check out HEAD^ inside the submodule.
  library.commitFile(S("lib.txt"), S("lib\n"), S("lib"));
  library.commitFile(S("more.txt"), S("more\n"), S("more"));
  test::GitRepo super;
  // deps has a tracked file beside the submodule, while alone holds nothing but the submodule.
  super.commitFile(S("deps/readme.txt"), S("r\n"), S("one"));
  // git refuses by default to clone submodules over the file protocol, so the setting is given for
  // this one command.
  super.git({S("-c"), S("protocol.file.allow=always"), S("submodule"), S("add"), S("-q"), library.path(),
             S("deps/lib")});
  super.git({S("-c"), S("protocol.file.allow=always"), S("submodule"), S("add"), S("-q"), library.path(),
             S("alone/lib")});
  super.commitAll(S("add the library twice"));

  struct Case {
    const char* name;
    bool initialise;
    std::function<void(test::GitRepo&)> change;
  };
  const std::vector<Case> cases = {
      {"uninitialised", false, [](test::GitRepo&) {}},
      {"uninitialised, untracked beside it", false,
       [](test::GitRepo& r) {
         r.writeFile(S("deps/new.txt"), S("n\n"));
         r.writeFile(S("alone/new.txt"), S("n\n"));
       }},
      {"uninitialised, folder removed", false,
       [](test::GitRepo& r) { QDir(r.filePath(S("deps/lib"))).removeRecursively(); }},
      {"uninitialised, removed from the index", false,
       [](test::GitRepo& r) {
         // git rm also takes the submodule's section out of .gitmodules and stages that, so a
         // second path changes.
         r.git({S("rm"), S("-q"), S("deps/lib")});
       }},
      {"initialised", true, [](test::GitRepo&) {}},
      {"initialised, content changed", true,
       [](test::GitRepo& r) { r.writeFile(S("deps/lib/lib.txt"), S("changed\n")); }},
      {"initialised, other commit checked out", true,
       [](test::GitRepo& r) {
         // Runs inside the submodule, which then sits on another commit than the one its gitlink
         // names.
         r.git({S("checkout"), S("-q"), S("HEAD^")}, nullptr, r.filePath(S("deps/lib")));
       }},
      {"initialised, untracked beside it", true,
       [](test::GitRepo& r) { r.writeFile(S("alone/new.txt"), S("n\n")); }},
      {"initialised, removed from the index", true,
       [](test::GitRepo& r) {
         r.git({S("rm"), S("-q"), S("-f"), S("deps/lib")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo(false);
    // Cloning into . needs an empty folder, so no repository is made there beforehand.
    repo.git({S("clone"), S("-q"), super.path(), S(".")});
    // Without this step the clone has the gitlinks and an empty folder for each of them.
    if (c.initialise)
      repo.git({S("-c"), S("protocol.file.allow=always"), S("submodule"), S("update"), S("-q"), S("--init")});
    ageTrackedFiles(repo);
    c.change(repo);
    auto repository = Repository::make(repo.url(), false);
    const auto whole = summarise(workspaceDiff(repository, QStringList()));
    EXPECT_EQ(summarise(workspaceDiff(repository)), whole);
    // A submodule taken for an untracked folder would show up as a path ending in lib/.
    for (const Summary& entry : whole) EXPECT_FALSE(entry.newPath.endsWith(S("lib/"))) << entry;
    EXPECT_EQ(statusLetters(workspaceFileStatuses(*repository, false, true)), gitStatusLetters(repo));
  }
}

namespace {

// The paths of every change `git status` shows, untracked files one by one.
std::set<QString> gitChangedPaths(test::GitRepo& repo) {
  std::set<QString> result;
  const QString output = repo.git({S("status"), S("--porcelain"), S("--untracked-files=all")});
  // The fixtures' paths hold no spaces; the first line comes trimmed.
  for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    result.insert(line.section(QLatin1Char(' '), -1));
  return result;
}

// Gives a set, so order does not matter. A delta without a new path goes by its old one, in
// keeping with how git status names a deletion.
std::set<QString> diffPaths(const std::shared_ptr<Diff>& diff) {
  std::set<QString> result;
  for (const Summary& entry : summarise(diff))
    result.insert(entry.newPath.isEmpty() ? entry.oldPath : entry.newPath);
  return result;
}

}  // namespace

// A skip-worktree entry is unchanged in the work tree whatever the work tree
// holds, as git has it: the statuses and the working-copy diff (with and
// without the pre-scan) show what git's status shows.
TEST(WorkingCopy, SkipWorktreeEntriesAgreeWithGit) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> change;
  };
  const auto skip = [](test::GitRepo& r, const char* path) {
    r.git({S("update-index"), S("--skip-worktree"), S(path)});
  };
  const std::vector<Case> cases = {
      {"sparse cone",
       [](test::GitRepo& r) {
         // Takes the files of b out of the work tree and sets the skip-worktree bit on their
         // entries.
         r.git({S("sparse-checkout"), S("set"), S("a")});
       }},
      {"sparse cone, changes inside it",
       [](test::GitRepo& r) {
         r.git({S("sparse-checkout"), S("set"), S("a")});
         r.writeFile(S("a/x.txt"), S("changed\n"));
         r.writeFile(S("a/new.txt"), S("new\n"));
         QFile::remove(r.filePath(S("top.txt")));
       }},
      {"sparse cone, untracked file in a folder outside it",
       [](test::GitRepo& r) {
         r.git({S("sparse-checkout"), S("set"), S("a")});
         // The sparse checkout took the tracked files of b away, so the new file is the one thing
         // in that folder.
         r.writeFile(S("b/new.txt"), S("new\n"));
       }},
      {"skip-worktree by hand, file deleted",
       [&](test::GitRepo& r) {
         skip(r, "b/y.txt");
         QFile::remove(r.filePath(S("b/y.txt")));
       }},
      {"skip-worktree by hand, file changed",
       [&](test::GitRepo& r) {
         skip(r, "b/y.txt");
         // The text has another length, so its size alone would give the change away if the bit
         // were not heeded.
         r.writeFile(S("b/y.txt"), S("changed to a longer text\n"));
       }},
      {"skip-worktree by hand, folder gone beside an untracked file",
       [&](test::GitRepo& r) {
         // Both bits are set before the folder goes. The untracked file then brings b back without
         // either tracked file in it.
         skip(r, "b/y.txt");
         skip(r, "b/z.txt");
         QDir(r.filePath(S("b"))).removeRecursively();
         r.writeFile(S("b/new.txt"), S("new\n"));
       }},
      {"skip-worktree entry with a staged change",
       [&](test::GitRepo& r) {
         // The change is staged before the bit is set, so it must still show on the staged side
         // while the deletion in the work tree stays hidden.
         r.writeFile(S("b/y.txt"), S("staged\n"));
         r.git({S("add"), S("b/y.txt")});
         skip(r, "b/y.txt");
         QFile::remove(r.filePath(S("b/y.txt")));
       }},
      {"a deletion beside a skip-worktree entry",
       [&](test::GitRepo& r) {
         // b/z.txt has no bit set, so its deletion must show although that of its neighbour must
         // not.
         skip(r, "b/y.txt");
         QFile::remove(r.filePath(S("b/y.txt")));
         QFile::remove(r.filePath(S("b/z.txt")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.writeFile(S("top.txt"), S("top\n"));
    repo.writeFile(S("a/x.txt"), S("x\n"));
    repo.writeFile(S("b/y.txt"), S("y\n"));
    repo.writeFile(S("b/z.txt"), S("z\n"));
    repo.commitAll(S("base"));
    ageTrackedFiles(repo);
    c.change(repo);
    auto repository = Repository::make(repo.url(), false);
    // The letters check the staged and unstaged sides separately; the path sets below check the
    // diff, where untracked files count too.
    EXPECT_EQ(statusLetters(workspaceFileStatuses(*repository, false, false)), gitStatusLetters(repo));
    const std::set<QString> expected = gitChangedPaths(repo);
    EXPECT_EQ(diffPaths(workspaceDiff(repository)), expected);
    EXPECT_EQ(diffPaths(workspaceDiff(repository, QStringList())), expected);
  }
}

// A split or a sparse index is not read: the statuses and the diff fail
// with an error naming the form, and the index file is left as git wrote it.
TEST(WorkingCopy, SplitAndSparseIndexesFailWithTheirForm) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> make;
    IndexFormError::Form form;
  };
  const std::vector<Case> cases = {
      {"split index",
       [](test::GitRepo& r) {
         // Moves the entries to a shared index file that .git/index refers to.
         r.git({S("update-index"), S("--split-index")});
       },
       IndexFormError::Form::split},
      {"split index by configuration",
       [](test::GitRepo& r) {
         // The setting takes effect when git next writes the index, which the add below brings
         // about.
         r.git({S("config"), S("core.splitIndex"), S("true")});
         r.writeFile(S("a/x.txt"), S("changed\n"));
         r.git({S("add"), S("a/x.txt")});
       },
       IndexFormError::Form::split},
      {"sparse index",
       [](test::GitRepo& r) {
         r.git({S("sparse-checkout"), S("init"), S("--cone"), S("--sparse-index")});
         // With b outside the cone, its entries fold into a single entry for the folder, which is
         // what makes the index sparse.
         r.git({S("sparse-checkout"), S("set"), S("a")});
       },
       IndexFormError::Form::sparse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.writeFile(S("a/x.txt"), S("x\n"));
    repo.writeFile(S("b/y.txt"), S("y\n"));
    repo.commitAll(S("base"));
    c.make(repo);
    // The bytes are read before the library opens the repository, to show afterwards that the
    // failing calls wrote nothing to the index.
    QFile file(repo.filePath(S(".git/index")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto repository = Repository::make(repo.url(), false);
    // Gives the form of a thrown IndexFormError, or nothing if the body returns normally. An
    // exception of another kind passes through and fails the test.
    const auto formOf = [](const std::function<void()>& body) -> std::optional<IndexFormError::Form> {
      try {
        body();
      } catch (const IndexFormError& error) {
        return error.form();
      }
      return std::nullopt;
    };
    EXPECT_EQ(formOf([&] { workspaceFileStatuses(*repository, false, false); }), c.form);
    EXPECT_EQ(formOf([&] { workspaceDiff(repository); }), c.form);
    // Opening the file again reads it from the start, as it is on disk after both calls.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
  }
}
