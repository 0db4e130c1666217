/*
 * Checks that asking for workspace file statuses also stores fresh file times in .git/index, and
 * that the file stays byte for byte the same when it cannot be written back whole or when git's
 * lock exists. TouchedRepo supplies an index whose recorded times are stale although no content
 * changed. The tests then compare the raw index bytes, the TREE extension and git's own view
 * before and after the call. The last test reads extension signatures directly.
 */
#include "GitCore/diff/IndexStage.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexStatRefresh.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vantry;
using vantry::test::S;

namespace {

// A file that cannot be opened reads as empty, so two failed reads would compare equal.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry count git wrote for the root of the cached trees: "-1" once
// something invalidated it. Empty without a TREE extension.
QByteArray rootTreeEntryCount(const QByteArray& index) {
  // A plain byte search, so no path in the fixture may contain these capitals. With TREE at offset
  // 100 the count starts at 109, and a root record of "3 1" yields "3".
  const qsizetype tree = index.indexOf("TREE");
  if (tree < 0) return {};
  // Signature, size, then the root's empty path and its NUL.
  const qsizetype start = tree + 8 + 1;
  return index.mid(start, index.indexOf(' ', start) - start);
}

// A committed tree in folders, with every cached tree valid, and one file
// touched since: same bytes, newer times.
struct TouchedRepo {
  test::GitRepo repo;
  TouchedRepo() {
    repo.writeFile(S("a/one.txt"), S("one\n"));
    repo.writeFile(S("a/b/two.txt"), S("two\n"));
    repo.writeFile(S("three.txt"), S("three\n"));
    repo.commitAll(S("base"));
    // Lets git record current file times first, so that the change below is the only stale entry.
    repo.git({S("status"), S("--porcelain")});
    // The access time is left alone; the modification time becomes a fixed value that differs from
    // the recorded one.
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    const QByteArray path = QFile::encodeName(repo.filePath(S("a/b/two.txt")));
    // An EXPECT, because the return inside an ASSERT does not compile in a constructor.
    EXPECT_EQ(utimensat(AT_FDCWD, path.constData(), later, 0), 0);
  }
  QString indexPath() const { return repo.filePath(S(".git/index")); }
  // Files whose cached data no longer matches, as git sees them without
  // refreshing anything.
  QString statDirty() { return repo.git({S("diff-files"), S("--name-only")}); }
};

TEST(IndexStatRefresh, AStatusRefreshesFileDataAndKeepsTheCachedTrees) {
  TouchedRepo fixture;
  // The three files of the fixture. An invalidated root would read "-1", which is what a careless
  // rewrite of the entry would leave.
  ASSERT_EQ(rootTreeEntryCount(readFile(fixture.indexPath())), QByteArray("3"));
  ASSERT_EQ(fixture.statDirty(), S("a/b/two.txt"));
  const auto repository = Repository::make(fixture.repo.url(), false);
  // No content differs, so the list is empty; the refresh is a side effect of this call.
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());
  EXPECT_EQ(fixture.statDirty(), QString());
  EXPECT_EQ(rootTreeEntryCount(readFile(fixture.indexPath())), QByteArray("3"));
  // Comes last because git status may refresh the index itself and would hide a missing
  // write-back.
  EXPECT_EQ(fixture.repo.git({S("status"), S("--porcelain")}), QString());
}

TEST(IndexStatRefresh, AnIndexItCannotWriteBackWholeIsLeftAsItIs) {
  struct Case {
    const char* name;
    QStringList setUp;
  };
  const std::vector<Case> cases = {
      {"untracked cache", {S("-c"), S("core.untrackedCache=true"), S("status"), S("--porcelain")}},
      {"split index", {S("update-index"), S("--split-index")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchedRepo fixture;
    fixture.repo.git(c.setUp);
    // Read after the set-up command, which rewrites the index too.
    const QByteArray before = readFile(fixture.indexPath());
    ASSERT_FALSE(before.isEmpty());
    const auto repository = Repository::make(fixture.repo.url(), false);
    try {
      workspaceFileStatuses(*repository, false, false);
    } catch (const std::exception&) {
      // libgit2 reads no split index; what matters is the index file.
    }
    EXPECT_EQ(readFile(fixture.indexPath()), before);
  }
}

TEST(IndexStatRefresh, WhileGitHoldsTheLockTheIndexIsLeftToGit) {
  TouchedRepo fixture;
  const QByteArray before = readFile(fixture.indexPath());
  QFile lock(fixture.repo.filePath(S(".git/index.lock")));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  // The file stays on disk after closing, and its mere existence is what locks the index.
  lock.close();
  const auto repository = Repository::make(fixture.repo.url(), false);
  // The lock stops only the write-back; the statuses are still worked out.
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());
  EXPECT_EQ(readFile(fixture.indexPath()), before);
  // The lock belongs to its creator, so the call must not remove it.
  EXPECT_TRUE(lock.exists());
}

TEST(IndexStatRefresh, ReadsTheExtensionsOfEveryIndexVersion) {
  for (const char* version : {"2", "3", "4"}) {
    SCOPED_TRACE(version);
    TouchedRepo fixture;
    // Version 4 shortens paths against the previous entry and drops the padding, so the extensions
    // can be found only by walking the entries according to the version.
    fixture.repo.git({S("update-index"), S("--index-version"), QString::fromLatin1(version)});
    fixture.repo.git({S("-c"), S("core.untrackedCache=true"), S("status"), S("--porcelain")});
    const std::optional<std::vector<QByteArray>> signatures =
        indexExtensionSignatures(readFile(fixture.indexPath()));
    ASSERT_TRUE(signatures);
    EXPECT_EQ(*signatures, (std::vector<QByteArray>{"TREE", "UNTR"}));
  }
  EXPECT_FALSE(indexExtensionSignatures("DIRC\0\0\0\2\0\0\0\1 too short for its entry"));
}

}  // namespace
