#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Blob.h"
#include "GitCore/git/FilterDriver.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/FilterDriverFixture.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace vantry;
using vantry::test::S;

namespace {

using test::FilterDriverRepo;

// The paths our status lists as changed in the work tree.
std::set<QString> unstagedPaths(const Repository& repository) {
  std::set<QString> paths;
  for (const FileStatus& status : workspaceFileStatuses(repository, false, false))
    if (status.unstaged && status.unstaged->newFile) paths.insert(status.unstaged->newFile->path);
  return paths;
}

// The same from git's status, read without refreshing the index, so that
// what git answers leaves the stale stat data for us.
std::set<QString> gitsUnstagedPaths(test::GitRepo& repo, int* exitCode = nullptr) {
  std::set<QString> paths;
  const QString porcelain = repo.git(
      {S("--no-optional-locks"), S("status"), S("--porcelain=v2"), S("-z"), S("--untracked-files=no")},
      exitCode);
  // "1 XY sub mH mI mW hH hI path" for a changed entry.
  for (const QString& entry : porcelain.split(QChar(0), Qt::SkipEmptyParts)) {
    const QStringList fields = entry.split(QLatin1Char(' '));
    if (fields.size() >= 9 && fields[0] == S("1") && fields[1][1] != QLatin1Char('.'))
      paths.insert(fields.mid(8).join(QLatin1Char(' ')));
  }
  return paths;
}

std::set<QString> workdirDiffPaths(const std::shared_ptr<Repository>& repository, const QStringList& paths) {
  std::set<QString> changed;
  const std::shared_ptr<Diff> diff = Diff::indexToWorkdir(paths, repository);
  if (!diff) return changed;
  for (const DeltaLite& delta : diff->liteDeltas())
    if (delta.newFile) changed.insert(delta.newFile->path);
  return changed;
}

// The added and deleted lines of the path's working-copy patch, "+" or "-"
// in front.
QStringList changedLines(const std::shared_ptr<Repository>& repository, const QString& path) {
  QStringList lines;
  const std::shared_ptr<Diff> diff = Diff::indexToWorkdir({path}, repository);
  if (!diff) return lines;
  for (const Delta& delta : diff->deltas())
    for (const Hunk& hunk : delta.patch.hunks)
      for (const Line& line : hunk.lines) {
        if (line.lineOrigin == LineOrigin::addition) lines << S("+") + line.content.trimmed();
        if (line.lineOrigin == LineOrigin::deletion) lines << S("-") + line.content.trimmed();
      }
  return lines;
}

QStringList gitsChangedLines(test::GitRepo& repo, const QString& path) {
  QStringList lines;
  for (const QString& line :
       repo.git({S("--no-optional-locks"), S("diff"), S("-U0"), S("--"), path}).split(QLatin1Char('\n'))) {
    if (line.startsWith(S("+++")) || line.startsWith(S("---"))) continue;
    if (line.startsWith(QLatin1Char('+')) || line.startsWith(QLatin1Char('-'))) lines << line.trimmed();
  }
  return lines;
}

struct TimeLimit {
  explicit TimeLimit(std::chrono::milliseconds limit) : m_previous(FilterDriver::timeLimit()) {
    FilterDriver::setTimeLimit(limit);
  }
  ~TimeLimit() { FilterDriver::setTimeLimit(m_previous); }
  std::chrono::milliseconds m_previous;
};

// The drivers a file committed with a reversing driver is read with again
// after its stat data went stale: what our status and working-copy diff
// list, against git's own status.
TEST(FilterDriverTests, StatusAndDiffCleanAsGitDoes) {
  struct Case {
    const char* name;
    // filter.d.* set after the commit, which `rev` made.
    std::vector<std::pair<QString, QString>> config;
    // Content written before the commit; 0 lines: the default text.
    int lines = 0;
    // None: ours answers as git does; otherwise ours fails with a message
    // holding each of these.
    std::vector<QString> failure;
  };
  const std::vector<Case> cases = {
      {"transforming", {}, 0, {}},
      {"clean fails, not required", {{S("filter.d.clean"), S("echo broken >&2; exit 3")}}, 0, {}},
      {"clean fails, required",
       {{S("filter.d.clean"), S("echo broken >&2; exit 3")}, {S("filter.d.required"), S("true")}},
       0,
       {S("a.txt"), S("clean filter 'd'"), S("status 3"), S("broken")}},
      {"required without a clean command",
       {{S("filter.d.clean"), S("")}, {S("filter.d.required"), S("true")}},
       0,
       {S("a.txt"), S("clean filter 'd'"), S("no command")}},
      {"not required without a clean command", {{S("filter.d.clean"), S("")}}, 0, {}},
      // Several megabytes in and out: rev answers as it reads.
      {"much output", {}, 400000, {}},
      {"long-running process", {{S("filter.d.process"), S("@process@")}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterDriverRepo fixture(S("*.txt filter=d\n"),
                             {{S("filter.d.clean"), S("rev")}, {S("filter.d.smudge"), S("rev")}});
    const QByteArray text = c.lines ? FilterDriverRepo::lines(c.lines) : QByteArray("abc\ndef\n");
    fixture.repo.writeBytes(S("a.txt"), text);
    fixture.repo.writeBytes(S("b.txt"), "ghi\n");
    fixture.repo.commitAll(S("reversed"));
    ASSERT_EQ(fixture.repo.storedBytes("blob", S("HEAD:b.txt")), QByteArray("ihg\n"));
    for (const auto& [key, value] : c.config) fixture.configure(key, value);
    fixture.touch(S("a.txt"));
    fixture.touch(S("b.txt"));

    const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
    ASSERT_TRUE(repository);
    if (!c.failure.empty()) {
      int exitCode = 0;
      gitsUnstagedPaths(fixture.repo, &exitCode);
      EXPECT_NE(exitCode, 0);
      try {
        unstagedPaths(*repository);
        ADD_FAILURE() << "the status did not fail";
      } catch (const LibGitError& error) {
        for (const QString& part : c.failure) EXPECT_TRUE(error.message()->contains(part)) << error.what();
      }
      continue;
    }
    const std::set<QString> gits = gitsUnstagedPaths(fixture.repo);
    EXPECT_EQ(workdirDiffPaths(repository, {S("a.txt"), S("b.txt")}), gits);
    EXPECT_EQ(unstagedPaths(*repository), gits);
    // A real change shows as git shows it, its patch between clean forms.
    fixture.repo.writeBytes(S("b.txt"), "changed\n");
    EXPECT_EQ(changedLines(repository, S("b.txt")), gitsChangedLines(fixture.repo, S("b.txt")));
    EXPECT_EQ(unstagedPaths(*repository), gitsUnstagedPaths(fixture.repo));
  }
}

TEST(FilterDriverTests, AHungDriverIsStoppedAtTheTimeLimit) {
  const TimeLimit limit(std::chrono::milliseconds(300));
  for (const bool required : {true, false}) {
    SCOPED_TRACE(required ? "required" : "not required");
    FilterDriverRepo fixture(S("*.txt filter=d\n"), {{S("filter.d.clean"), S("rev")}});
    fixture.repo.writeBytes(S("a.txt"), "abc\n");
    fixture.repo.commitAll(S("reversed"));
    fixture.configure(S("filter.d.clean"), S("sleep 600"));
    if (required) fixture.configure(S("filter.d.required"), S("true"));
    fixture.touch(S("a.txt"));
    const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
    ASSERT_TRUE(repository);
    if (required) {
      try {
        unstagedPaths(*repository);
        ADD_FAILURE() << "the status did not fail";
      } catch (const LibGitError& error) {
        EXPECT_TRUE(error.message()->contains(S("did not finish within 300 ms"))) << error.what();
      }
    } else {
      // The raw content is compared, as git compares it when a driver fails.
      EXPECT_EQ(unstagedPaths(*repository), std::set<QString>{S("a.txt")});
    }
  }
}

// %f is the path quoted for the shell: it reaches the driver as one
// argument, whatever it holds, and never runs as a command.
TEST(FilterDriverTests, PercentFIsThePathQuotedForTheShell) {
  const QStringList names = {S("plain.txt"), S("with space.txt"), S("it's \"quoted\" !.txt"),
                             S("$(touch injected) `touch injected`;touch injected.txt"),
                             S("sub dir/100% %f.txt")};
  FilterDriverRepo fixture(S("*.txt filter=d\n"), {});
  const QString record = fixture.folder.filePath(S("record"));
  fixture.configure(S("filter.d.clean"), S("cat; printf '%%s\\n' %f >> ") + FilterDriverRepo::quoted(record));
  for (const QString& name : names) fixture.repo.writeFile(name, S("x\n"));
  fixture.repo.commitAll(S("files"));
  for (const QString& name : names) fixture.touch(name);
  QFile::remove(record);
  const std::set<QString> gits = gitsUnstagedPaths(fixture.repo);
  QFile gitsRecord(record);
  ASSERT_TRUE(gitsRecord.open(QIODevice::ReadOnly));
  const QByteArray gitsPaths = gitsRecord.readAll();
  gitsRecord.close();
  QFile::remove(record);

  const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
  ASSERT_TRUE(repository);
  EXPECT_EQ(unstagedPaths(*repository), gits);
  QFile ours(record);
  ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
  const QByteArray ourPaths = ours.readAll();
  for (const QString& name : names)
    EXPECT_TRUE(ourPaths.contains((name + S("\n")).toUtf8())) << ourPaths.data();
  const auto lineSet = [](const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    return std::set<QByteArray>(lines.begin(), lines.end());
  };
  EXPECT_EQ(lineSet(ourPaths), lineSet(gitsPaths));
  EXPECT_FALSE(QFile::exists(fixture.repo.filePath(S("injected"))));
  EXPECT_FALSE(QDir(fixture.repo.path()).entryList().contains(S("injected")));
}

// One long-running driver serves every file of a repository, and a file it
// answers with an error fails alone.
TEST(FilterDriverTests, OneProcessServesTheRepository) {
  FilterDriverRepo fixture(S("*.txt filter=d\n"), {{S("filter.d.process"), S("@process@")}});
  for (int i = 0; i < 5; ++i) fixture.repo.writeBytes(S("f%1.txt").arg(i), "abc\n");
  fixture.repo.commitAll(S("files"));
  EXPECT_EQ(fixture.repo.storedBytes("blob", S("HEAD:f0.txt")), QByteArray("cba\n"));
  for (int i = 0; i < 5; ++i) fixture.touch(S("f%1.txt").arg(i));
  QFile::remove(fixture.processRecord());
  const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
  ASSERT_TRUE(repository);
  EXPECT_EQ(unstagedPaths(*repository), std::set<QString>{});
  QFile record(fixture.processRecord());
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  EXPECT_EQ(record.readAll().count("started"), 1);
  record.close();

  // The driver answers "status=error" for a path with "fail" in it.
  fixture.repo.writeBytes(S("fail.txt"), "abc\n");
  fixture.repo.git({S("-c"), S("filter.d.process="), S("add"), S("fail.txt")});
  fixture.configure(S("filter.d.required"), S("true"));
  fixture.touch(S("fail.txt"));
  try {
    unstagedPaths(*repository);
    ADD_FAILURE() << "the status did not fail";
  } catch (const LibGitError& error) {
    EXPECT_TRUE(error.message()->contains(S("fail.txt: the clean filter 'd' failed"))) << error.what();
  }
}

// git-lfs itself, local only: its objects stay in .git/lfs.
TEST(FilterDriverTests, GitLfsTrackedFilesAreCleanAfterATouch) {
  FilterDriverRepo fixture(QString(), {});
  fixture.installLfs();
  fixture.repo.git({S("lfs"), S("track"), S("*.bin")});
  QByteArray large = FilterDriverRepo::lines(20000);
  fixture.repo.writeBytes(S("data.bin"), large);
  fixture.repo.writeBytes(S("other.bin"), "small\n");
  fixture.repo.commitAll(S("tracked"));
  ASSERT_TRUE(fixture.repo.storedBytes("blob", S("HEAD:data.bin")).startsWith("version https://git-lfs"));
  fixture.touch(S("data.bin"));
  fixture.touch(S("other.bin"));
  const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
  ASSERT_TRUE(repository);
  const std::set<QString> gits = gitsUnstagedPaths(fixture.repo);
  EXPECT_EQ(gits, std::set<QString>{});
  EXPECT_EQ(unstagedPaths(*repository), gits);
  EXPECT_EQ(workdirDiffPaths(repository, {S("data.bin"), S("other.bin")}), gits);

  // Checkout smudges: the work-tree file is the content, not the pointer.
  QFile::remove(fixture.repo.filePath(S("data.bin")));
  const std::optional<Blob> blob =
      repository->blob(*OID::fromHex(fixture.repo.git({S("rev-parse"), S("HEAD:data.bin")}).toStdString()));
  ASSERT_TRUE(blob);
  blob->write(QUrl::fromLocalFile(fixture.repo.filePath(S("data.bin"))), S("data.bin"));
  QFile written(fixture.repo.filePath(S("data.bin")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), large);
}

}  // namespace
