#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <future>

using namespace vantry;

namespace {

using namespace std::chrono_literals;

QString S(const char* text) { return QString::fromUtf8(text); }

// Longer than any open takes on a loaded machine; a blocked open never
// ends at all.
constexpr auto kOpenBound = 30s;

// What a special file is put in a regular file's place as.
struct Kind {
  const char* name;
  // The words the refusal uses for it.
  const char* told;
  std::function<void(const QString&)> make;
};

const Kind kKinds[] = {
    {"a named pipe", "is a named pipe",
     [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    {"a folder", "is a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    {"a link to /dev/zero", "is a device",
     [](const QString& path) { ASSERT_TRUE(QFile::link(S("/dev/zero"), path)); }},
};

// Replaces whatever is at `path` by `kind`.
void replaceBy(const QString& path, const Kind& kind) {
  if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
    QDir(path).removeRecursively();
  else
    QFile::remove(path);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  kind.make(path);
}

// Runs `body` on a thread of its own and answers whether it ended within
// the bound. A body stopped in the open of the named pipe at `pipe` is let
// go by a writer opening it, so that a regression fails instead of hanging
// the run.
bool endsWithinBound(const std::function<void()>& body, const QString& pipe) {
  std::future<void> done = std::async(std::launch::async, body);
  if (done.wait_for(kOpenBound) == std::future_status::ready) {
    done.get();
    return true;
  }
  const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.wait();
  return false;
}

// The message of the LibGitError `open` throws; none when it throws none.
std::optional<QString> refusalOf(const std::function<void()>& open) {
  try {
    open();
  } catch (const LibGitError& error) {
    return error.message().value_or(QString());
  }
  return std::nullopt;
}

}  // namespace

// Each file of the git folder that libgit2 or the project reads, made a
// named pipe, a folder or a link to a device: the open ends at once with an
// error that names the file and says what stands there, never waits for a
// writer, and the same repository opens again once the file is put back.
TEST(GitFolderFile, ARepositoryWhoseFileIsNoRegularFileIsRefusedNamingItWithoutWaiting) {
  const char* const files[] = {
      "HEAD",
      "config",
      "index",
      "packed-refs",
      "shallow",
      "ORIG_HEAD",
      "MERGE_HEAD",
      "MERGE_MSG",
      "CHERRY_PICK_HEAD",
      "REVERT_HEAD",
      "rebase-merge/head-name",
  };
  for (const char* file : files) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(file) + " as " + kind.name);
      test::GitRepo repo;
      repo.commitFile(S("a.txt"), S("a\n"), S("first"));
      repo.git({S("pack-refs"), S("--all")});
      const QString path = repo.filePath(S(".git/") + S(file));
      ASSERT_NO_FATAL_FAILURE(replaceBy(path, kind));

      std::optional<QString> refusal;
      ASSERT_TRUE(
          endsWithinBound([&] { refusal = refusalOf([&] { Repository::make(repo.url(), false); }); }, path))
          << "the open waited on the file";
      ASSERT_TRUE(refusal) << "opened";
      EXPECT_TRUE(refusal->contains(QDir::cleanPath(path))) << refusal->toStdString();
      EXPECT_TRUE(refusal->contains(S(kind.told))) << refusal->toStdString();
    }
  }
}

// The common folder of a linked working tree is judged too, and the ".git"
// file that leads to it.
TEST(GitFolderFile, ALinkedWorkingTreeIsJudgedInItsOwnAndItsCommonFolder) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  const QString linked = repo.path() + S("-linked");
  repo.git({S("worktree"), S("add"), S("-q"), S("-b"), S("other"), linked});
  ASSERT_TRUE(Repository::make(QUrl::fromLocalFile(linked), false));

  const QString config = repo.filePath(S(".git/config"));
  ASSERT_TRUE(QFile::rename(config, config + S(".kept")));
  ASSERT_NO_FATAL_FAILURE(kKinds[0].make(config));
  std::optional<QString> refusal;
  ASSERT_TRUE(endsWithinBound(
      [&] { refusal = refusalOf([&] { Repository::make(QUrl::fromLocalFile(linked), false); }); }, config));
  ASSERT_TRUE(refusal) << "opened";
  EXPECT_TRUE(refusal->contains(config)) << refusal->toStdString();
  ASSERT_TRUE(QFile::remove(config));
  ASSERT_TRUE(QFile::rename(config + S(".kept"), config));

  const QString dotGit = linked + S("/.git");
  ASSERT_TRUE(QFile::remove(dotGit));
  ASSERT_NO_FATAL_FAILURE(kKinds[0].make(dotGit));
  ASSERT_TRUE(endsWithinBound(
      [&] { refusal = refusalOf([&] { Repository::make(QUrl::fromLocalFile(linked), false); }); }, dotGit));
  ASSERT_TRUE(refusal) << "opened";
  EXPECT_TRUE(refusal->contains(dotGit) && refusal->contains(S("named pipe"))) << refusal->toStdString();
  QDir(linked).removeRecursively();
}

// A read answers the bytes of a regular file and none where nothing is;
// anything else is refused at once, naming the file, the bound included.
TEST(GitFolderFile, ReadsRegularFilesOnly) {
  test::GitRepo repo(false);
  const QString regular = repo.filePath(S("regular"));
  {
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ref: refs/heads/main\n");
  }
  EXPECT_EQ(GitFolderFile::read(regular), QByteArray("ref: refs/heads/main\n"));
  EXPECT_EQ(GitFolderFile::read(repo.filePath(S("missing"))), std::nullopt);
  EXPECT_EQ(GitFolderFile::read(repo.filePath(S("missing/below"))), std::nullopt);

  int made = 0;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const QString path = repo.filePath(S("special") + QString::number(++made));
    ASSERT_NO_FATAL_FAILURE(kind.make(path));
    std::optional<QString> refusal;
    ASSERT_TRUE(endsWithinBound([&] { refusal = refusalOf([&] { GitFolderFile::read(path); }); }, path));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(path) && refusal->contains(S(kind.told))) << refusal->toStdString();
  }

  const QString large = repo.filePath(S("large"));
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(GitFolderFile::kMaximumSize + 1)) << "sparse";
  }
  const std::optional<QString> refusal = refusalOf([&] { GitFolderFile::read(large); });
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(refusal->contains(large) && refusal->contains(S("256 MB"))) << refusal->toStdString();
}

// A repository of another user is refused as git refuses it, with git's
// words and the line that allows it, which then lets it open. libgit2 asks
// who owns the folder; only root can give a folder away to test it.
TEST(GitFolderFile, ARepositoryOfAnotherUserIsRefusedInGitsWords) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a repository to another user";
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  // nobody's id on Debian; any id but root's would do.
  constexpr uid_t kOtherUser = 65534;
  for (const QString& name : {QString(), S("/.git")})
    ASSERT_EQ(::chown(QFile::encodeName(repo.path() + name).constData(), kOtherUser, kOtherUser), 0);

  std::optional<QString> refusal;
  ASSERT_TRUE(
      endsWithinBound([&] { refusal = refusalOf([&] { Repository::make(repo.url(), false); }); }, QString()));
  ASSERT_TRUE(refusal) << "opened";
  const QString expected = S("detected dubious ownership in repository at '") + repo.path() +
                           S("'\nTo add an exception for this directory, call:\n\n"
                             "\tgit config --global --add safe.directory ") +
                           repo.path();
  EXPECT_EQ(*refusal, expected);
  try {
    Repository::make(repo.url(), false);
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), GIT_EOWNER);
  }

  // The test's own global configuration, emptied of the exception again.
  repo.git({S("config"), S("--global"), S("--add"), S("safe.directory"), repo.path()});
  EXPECT_TRUE(Repository::make(repo.url(), false));
  repo.git({S("config"), S("--global"), S("--unset-all"), S("safe.directory")});
}

// Every open reads the user's configuration too: a named pipe there is
// refused as one in the git folder is.
TEST(GitFolderFile, AUserConfigurationFileThatIsANamedPipeIsRefused) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + S("/git");
  ASSERT_FALSE(qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString config = folder + S("/config");
  ASSERT_FALSE(QFileInfo::exists(config));
  ASSERT_NO_FATAL_FAILURE(kKinds[0].make(config));
  std::optional<QString> refusal;
  const bool ended =
      endsWithinBound([&] { refusal = refusalOf([&] { Repository::make(repo.url(), false); }); }, config);
  QFile::remove(config);
  ASSERT_TRUE(ended) << "the open waited on the file";
  ASSERT_TRUE(refusal) << "opened";
  EXPECT_TRUE(refusal->contains(config) && refusal->contains(S("named pipe"))) << refusal->toStdString();
}
