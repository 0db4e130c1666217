/*
 * Checks that saving a file either replaces it whole or leaves the earlier one as it was, with no
 * temporary file beside it. Failures are provoked by swapping single system calls for fakes that
 * stay in place for one scope, and once by a real full disk: a forked child mounts a tiny tmpfs in
 * its own namespace and reports through its exit status. The tests then look at the disk itself:
 * contents, mode and the list of folder entries.
 */
#include "platform/FileWriter.h"
#include "tests/common/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::FileWriteError;
using platform::FileWriter;

// Gives a marker instead of empty bytes when the file cannot be opened, so a lost file is not
// taken for an empty one.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writePlain(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path) {
  struct stat status {};
  // lstat looks at a link itself, not at what it points to. The mask drops the file type bits, and
  // 0 stands for a failed call.
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QStringList entries(const QString& folder) {
  // Hidden and system entries are included, so a temporary file with a leading dot shows up too.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Fails with `error` and sets errno as the system call would.
template <typename R>
R failWith(int error) {
  errno = error;
  return R(-1);
}

TEST(FileWriter, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  QTemporaryDir folder;
  const QString target = folder.filePath(QStringLiteral("script.sh"));
  const QByteArray old = "#!/bin/sh\necho old\n";
  const QByteArray fresh(20000, 'n');

  struct Case {
    const char* name;
    std::function<void(FileWriter::SystemCalls&)> breaks;
    int error;
  };
  int writes = 0;
  const std::vector<Case> cases = {
      {"write fails",
       [](auto& calls) { calls.write = [](int, const void*, size_t) { return failWith<ssize_t>(ENOSPC); }; },
       ENOSPC},
      {"a short write, then the disk is full",
       [&writes](auto& calls) {
         calls.write = [&writes](int fd, const void* data, size_t size) {
           // Handed all 20000 bytes, the first call writes 10000 and the next one fails, so a
           // partly written file has to be cleaned up. The shared counter is why writes is reset
           // for each case.
           return ++writes == 1 ? ::write(fd, data, size / 2) : failWith<ssize_t>(ENOSPC);
         };
       },
       ENOSPC},
      {"write takes nothing",
       [](auto& calls) { calls.write = [](int, const void*, size_t) { return ssize_t(0); }; }, EIO},
      {"fsync fails", [](auto& calls) { calls.fsync = [](int) { return failWith<int>(EIO); }; }, EIO},
      {"close fails",
       [](auto& calls) {
         calls.close = [](int fd) {
           ::close(fd);
           // The descriptor is really closed above, so only the answer is false and nothing leaks.
           return failWith<int>(EDQUOT);
         };
       },
       EDQUOT},
      {"the file is shorter than what was written",
       [](auto& calls) {
         calls.fstat = [](int fd, struct stat* status) {
           const int answer = ::fstat(fd, status);
           // 20000 bytes on disk are reported as 19999. No call failed, so errno says nothing and
           // EIO has to come from the writer's own check.
           status->st_size -= 1;
           return answer;
         };
       },
       EIO},
      {"rename fails",
       [](auto& calls) { calls.rename = [](const char*, const char*) { return failWith<int>(EXDEV); }; },
       EXDEV},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    writes = 0;
    writePlain(target, old, 0750);
    FileWriter::SystemCalls calls;
    test.breaks(calls);
    const FileWriter::ScopedSystemCalls scope(calls);
    try {
      FileWriter::write(target, fresh);
      ADD_FAILURE() << "the write was reported as done";
    } catch (const FileWriteError& error) {
      EXPECT_EQ(error.path(), target);
      EXPECT_EQ(error.error(), test.error);
      EXPECT_FALSE(error.reason().isEmpty());
      EXPECT_TRUE(error.message().contains(target)) << error.message().toStdString();
    }
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(modeOf(target), mode_t(0750));
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("script.sh")});
  }
}

TEST(FileWriter, AFileThatCannotBeCreatedIsAnErrorNamingThePath) {
  QTemporaryDir folder;
  const QString target = folder.filePath(QStringLiteral("missing/f.txt"));
  try {
    FileWriter::write(target, "x");
    ADD_FAILURE() << "the write was reported as done";
  } catch (const FileWriteError& error) {
    EXPECT_EQ(error.error(), ENOENT);
    EXPECT_EQ(error.message(), QStringLiteral("Could not write %1: %2").arg(target, error.reason()));
  }
}

TEST(FileWriter, AFileThatMayNotBeWrittenIsNotReplaced) {
  VANTRY_TEST_AS_UNPRIVILEGED_USER();
  QTemporaryDir folder;
  const QString target = folder.filePath(QStringLiteral("read-only.txt"));
  // The folder itself allows a rename over this file, which needs no right to write the file, so
  // the refusal has to come from a check of the target itself.
  writePlain(target, "kept", 0444);
  EXPECT_THROW(FileWriter::write(target, "new"), FileWriteError);
  EXPECT_EQ(readAll(target), "kept");
  EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("read-only.txt")});
}

TEST(FileWriter, ALinkAtTheTargetIsReplacedNeverFollowed) {
  QTemporaryDir folder;
  const QString aimed = folder.filePath(QStringLiteral("aimed.txt"));
  const QString link = folder.filePath(QStringLiteral("link.txt"));
  writePlain(aimed, "kept", 0755);
  ASSERT_TRUE(QFile::link(aimed, link));

  FileWriter::write(link, "written");
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(link), "written");
  EXPECT_EQ(readAll(aimed), "kept");
  // The umask can be read here only by setting it, so it is set to 0 and put back at once. With
  // 022 the expected mode is 0644, not the 0755 of the file the link aimed at.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(modeOf(link), mode_t(0666 & ~umask)) << "a replaced link gives no mode";
}

TEST(FileWriter, ANameAsLongAsTheSystemAllowsIsWritten) {
  QTemporaryDir folder;
  // At 255 characters the name has no room left, so a temporary name made by adding to the
  // target's would be refused.
  const QString target = folder.filePath(QString(255, QLatin1Char('n')));
  FileWriter::write(target, "long");
  EXPECT_EQ(readAll(target), "long");
  EXPECT_EQ(entries(folder.path()).size(), 1);
}

// Generated contents over files of generated modes, written through writes
// that the system may cut short or interrupt: what is read back is what was
// written, and a replaced file keeps its mode.
TEST(FileWriter, WrittenBytesReadBackIdenticalAndReplacedFilesKeepTheirMode) {
  QTemporaryDir folder;
  std::mt19937 random(20261227);
  const std::vector<QByteArray> fixed = {"", "x", "\r\n", "no final newline", "a\r\nb\nc\r", "\n\n"};
  // The owner can read and write in each of these, so a replaced file stays writable. 0620 has a
  // group write bit that a umask of 022 would strip if the mode were not restored exactly.
  const std::vector<mode_t> modes = {0600, 0644, 0640, 0700, 0755, 0750, 0620};
  const char alphabet[] = "ab \t\r\n\xc3\xa9\0\xff";
  const mode_t umask = ::umask(0);
  ::umask(umask);

  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    QByteArray bytes;
    if (round < int(fixed.size())) {
      bytes = fixed[size_t(round)];
    } else {
      // Mostly small texts, some past 64 KiB.
      const int length = round % 5 == 0 ? 64 * 1024 + int(random() % (96 * 1024)) : int(random() % 600);
      bytes.reserve(length);
      // sizeof counts the closing zero, which the -1 leaves out; the zero inside the text stays
      // among the ten bytes to draw from.
      for (int i = 0; i < length; ++i) bytes.append(alphabet[random() % (sizeof alphabet - 1)]);
    }
    // Rounds 0 to 6 create the seven files and later ones replace them: round 9 writes f2 again.
    const QString target = folder.filePath(QStringLiteral("f%1").arg(round % 7));
    const bool replaces = QFileInfo::exists(target);
    const mode_t mode = modes[random() % modes.size()];
    if (replaces) {
      ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
    }
    const bool choppy = random() % 2 == 0;
    std::mt19937 chops(random());
    FileWriter::SystemCalls calls;
    if (choppy) {
      // About one call in four is interrupted before it writes anything; the others take 1 to 5000
      // bytes, so 64 KiB needs at least 14 calls.
      calls.write = [&chops](int fd, const void* data, size_t size) -> ssize_t {
        if (chops() % 4 == 0) return failWith<ssize_t>(EINTR);
        return ::write(fd, data, std::min<size_t>(size, 1 + chops() % 5000));
      };
    }
    const FileWriter::ScopedSystemCalls scope(calls);

    FileWriter::write(target, bytes);
    EXPECT_EQ(readAll(target), bytes);
    EXPECT_EQ(modeOf(target), replaces ? mode : mode_t(0666 & ~umask));
  }
  EXPECT_EQ(entries(folder.path()).size(), 7) << "no temporary file is left";
}

// What the child reports through its exit status.
enum ChildOutcome : int {
  passed = 0,
  cannotMount = 10,
  notFull,
  reportedDone,
  wrongError,
  oldFileChanged,
  temporaryLeft,
};

const char* outcomeName(int outcome) {
  switch (outcome) {
    case passed:
      return "passed";
    case cannotMount:
      return "cannot mount";
    case notFull:
      return "the file system did not fill up";
    case reportedDone:
      return "the save was reported as done";
    case wrongError:
      return "the error was not ENOSPC";
    case oldFileChanged:
      return "the earlier file changed";
    case temporaryLeft:
      return "a temporary file was left";
  }
  return "the child ended otherwise";
}

// In a user and mount namespace of its own, mounts a tiny tmpfs on
// `folder`, fills it, and saves a small file over an earlier one there.
[[noreturn]] void saveOntoAFullFileSystem(const QString& folder) {
  // Read before unshare: in the new user namespace, until the maps are written, the ids read as
  // the overflow id.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // _exit ends the forked copy at once, without exit handlers or a return into the test runner.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(cannotMount);
  auto put = [](const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0) ::close(fd);
    return done;
  };
  // An unprivileged process may write gid_map only after setgroups is denied. For user 1000 the
  // map reads 0 1000 1: id 0 inside is id 1000 outside, for a range of one.
  if (!put("/proc/self/setgroups", "deny") ||
      !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
      !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
    ::_exit(cannotMount);
  const QByteArray mountPoint = QFile::encodeName(folder);
  // Made private first, so that the tmpfs mount does not spread to the parent's namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
    ::_exit(cannotMount);

  const QString target = folder + QStringLiteral("/merged.txt");
  const QByteArray old = "the earlier result\n";
  {
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size()) ::_exit(notFull);
  }
  const int filler = ::open((mountPoint + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const QByteArray block(4096, 'f');
  while (filler >= 0 && ::write(filler, block.constData(), size_t(block.size())) > 0) {
  }
  // errno still belongs to the write that ended the loop, so it is read before close can change
  // it.
  if (filler < 0 || errno != ENOSPC) ::_exit(notFull);
  ::close(filler);

  // Well below the size at which a buffered writer first flushes.
  try {
    FileWriter::write(target, QByteArray(1000, 'm'));
    ::_exit(reportedDone);
  } catch (const FileWriteError& error) {
    if (error.error() != ENOSPC) ::_exit(wrongError);
  }
  if (readAll(target) != old) ::_exit(oldFileChanged);
  // The two are merged.txt and filler.
  if (entries(folder).size() != 2) ::_exit(temporaryLeft);
  ::_exit(passed);
}

TEST(FileWriter, ASaveOntoAFullFileSystemFailsAndKeepsTheEarlierFile) {
  QTemporaryDir folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child never returns from this call. It has just one thread after the fork, which unshare
  // with a new user namespace requires.
  if (child == 0) saveOntoAFullFileSystem(folder.path());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == cannotMount) GTEST_SKIP() << "no file system of our own can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), passed) << outcomeName(WEXITSTATUS(status));
}

}  // namespace
