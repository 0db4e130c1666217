#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/git/Blob.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitCreation.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/StoredObject.h"
#include "GitCore/git/StoredObjectReadAhead.h"
#include "GitCore/git/Tree.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/LooseObjectDamage.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantry;
using namespace std::chrono_literals;
using testing::HasSubstr;
using vantry::test::blobObject;
using vantry::test::deflated;
using vantry::test::fileBytes;
using vantry::test::looseObjectPath;
using vantry::test::replaceLooseObject;
using vantry::test::S;

namespace {

// How a read made in a child process ended: "returned", "LibGitError",
// "other error: ...", "timed out" or "ended by signal N", with the error's
// message.
struct ChildEnd {
  std::string outcome;
  std::string message;
};

// Runs `body` in a child process, so that a read that never ends fails the
// test instead of hanging it: the child is killed once `bound` has passed.
// Nothing the child does reaches this process but its end.
ChildEnd runInChild(const std::function<void()>& body, std::chrono::seconds bound = 15s) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return {"no pipe", {}};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    int code = 0;
    std::string message;
    {
      // The libgit2 failures it logs are expected.
      test::LogCapture quiet;
      try {
        body();
      } catch (const LibGitError& error) {
        code = 2;
        message = error.message().value_or(QString()).toStdString();
      } catch (const std::exception& error) {
        code = 3;
        message = error.what();
      }
    }
    // Far below a pipe's capacity, so the write never waits.
    const std::size_t length = std::min<std::size_t>(message.size(), 2000);
    if (::write(channel[1], message.data(), length) < 0) code = 4;
    ::_exit(code);
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return {"no child", {}};
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool ended = false;
  while (!(ended = ::waitpid(child, &status, WNOHANG) == child) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(channel[0]);
    return {"timed out", {}};
  }
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, std::size_t(got));
  ::close(channel[0]);
  if (WIFSIGNALED(status)) return {"ended by signal " + std::to_string(WTERMSIG(status)), message};
  switch (WEXITSTATUS(status)) {
    case 0:
      return {"returned", message};
    case 2:
      return {"LibGitError", message};
    case 3:
      return {"other error: " + message, message};
    default:
      return {"exit " + std::to_string(WEXITSTATUS(status)), message};
  }
}

// Text that deflate packs only a few times smaller, so that half of the
// file ends inside the data.
QByteArray sampleContent() {
  QByteArray content;
  unsigned value = 7;
  for (int line = 0; line < 300; ++line) {
    value = value * 1103515245u + 12345u;
    content += "line " + QByteArray::number(line) + ": " + QByteArray::number(value % 100000) + '\n';
  }
  return content;
}

std::shared_ptr<Repository> openRepository(const test::GitRepo& repo) {
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  if (!repository) throw std::runtime_error("no repository");
  return repository;
}

// The header libgit2's database reads for `hex`, as "<type> <size>".
std::string readHeader(const Repository& repository, const QString& hex) {
  return repository.withLock([&] {
    LibGitHandle<git_odb> database;
    LibGitError::check(git_repository_odb(out(database), repository.handle()));
    size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    const git_oid id = test::rawId(hex);
    LibGitError::check(git_odb_read_header(&size, &type, database.get(), &id));
    return std::string(git_object_type2string(type)) + ' ' + std::to_string(size);
  });
}

// Names the repository whose diff the test process started by
// ADiffOfManyDamagedBlobsLoads loads.
constexpr char kDiffRepositoryVariable[] = "VANTRY_TEST_DAMAGED_DIFF_REPOSITORY";
// More than the two workers' share of ParallelPatches.
constexpr int kDiffFiles = 150;

}  // namespace

// A loose blob damaged in each way a file can be, read through the
// repository by its id, by a short id and for its header: each read ends at
// once with a LibGitError naming the object and the damage (a header that
// is intact still reads), and the file is left as it was.
TEST(LooseObjectBackend, ADamagedLooseObjectFailsEveryReadAtOnce) {
  const QByteArray content = sampleContent();
  struct Case {
    const char* name;
    std::function<QByteArray(const QByteArray& stored)> damage;  // none: a named pipe
    const char* says;
    // The size the header read answers; none when it fails as the reads do.
    std::optional<qsizetype> headerSize;
  };
  const std::vector<Case> cases{
      {"truncated to half", [](const QByteArray& stored) { return stored.left(stored.size() / 2); },
       "the file ends before its zlib stream does", content.size()},
      {"cut after its header",
       [&](const QByteArray&) { return deflated(blobObject(content.size(), {}), false); },
       "the file ends before its zlib stream does", content.size()},
      {"more data than its header says", [&](const QByteArray&) { return deflated(blobObject(10, content)); },
       "it holds more data than its header says", 10},
      {"less data than its header says",
       [&](const QByteArray&) { return deflated(blobObject(content.size() + 100, content)); },
       "it holds less data than its header says", content.size() + 100},
      {"bytes after the stream", [](const QByteArray& stored) { return stored + "trailing bytes"; },
       "bytes follow the end of its zlib stream", content.size()},
      {"not zlib", [](const QByteArray&) { return QByteArray("plain text, never deflated\n"); },
       "its zlib stream is broken", std::nullopt},
      {"empty", [](const QByteArray&) { return QByteArray(); }, "the file ends before its zlib stream does",
       std::nullopt},
      {"unknown type", [](const QByteArray&) { return deflated(QByteArray("blub 12\0abcdefghijkl", 20)); },
       "its header is not", std::nullopt},
      {"size with a leading zero",
       [](const QByteArray&) { return deflated(QByteArray("blob 012\0abcdefghijkl", 21)); },
       "its header is not", std::nullopt},
      {"no header end", [&](const QByteArray&) { return deflated("blob " + content); }, "its header is not",
       std::nullopt},
      {"a size no file of its length holds",
       [](const QByteArray&) { return deflated(QByteArray("blob 99999999999\0abc", 20)); },
       "its header claims 99999999999 bytes, more than the file holds", std::nullopt},
      {"a named pipe", {}, "it is not a regular file", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.writeBytes(S("data.txt"), content);
    repo.commitAll(S("data"));
    const QString hex = repo.git({S("rev-parse"), S("HEAD:data.txt")});
    const QString path = looseObjectPath(repo, hex);
    if (c.damage) {
      replaceLooseObject(repo, hex, c.damage(fileBytes(path)));
    } else {
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const QByteArray damaged = c.damage ? fileBytes(path) : QByteArray();

    const std::string naming = "damaged loose object " + hex.toStdString() + ": ";
    const ChildEnd byId = runInChild([&] { openRepository(repo)->blob(*OID::fromRawValue(hex)); });
    EXPECT_EQ(byId.outcome, "LibGitError");
    EXPECT_THAT(byId.message, HasSubstr(naming + c.says));
    const ChildEnd byShortId = runInChild([&] { openRepository(repo)->commit(hex.left(12)); });
    EXPECT_EQ(byShortId.outcome, "LibGitError");
    EXPECT_THAT(byShortId.message, HasSubstr(naming + c.says));
    const ChildEnd headerRead = runInChild([&] {
      const std::string read = readHeader(*openRepository(repo), hex);
      if (read != "blob " + std::to_string(c.headerSize.value_or(-1))) throw std::runtime_error(read);
    });
    if (c.headerSize) {
      EXPECT_EQ(headerRead.outcome, "returned");
    } else {
      EXPECT_EQ(headerRead.outcome, "LibGitError");
      EXPECT_THAT(headerRead.message, HasSubstr(naming + c.says));
    }
    if (c.damage) {
      EXPECT_EQ(fileBytes(path), damaged);
    }
  }
}

// The database's backends read on their own (a walk's stored trees) and
// the read-ahead's database of its own: both answer none for a damaged
// loose tree, without hanging.
TEST(LooseObjectBackend, StoredObjectReadsGiveNoneForADamagedTree) {
  struct Case {
    const char* name;
    std::function<bool(const Repository&, const git_oid&)> reads;
  };
  const std::vector<Case> cases{
      {"from the repository's database",
       [](const Repository& repository, const git_oid& id) {
         return repository.withLock([&] {
           LibGitHandle<git_odb> database;
           LibGitError::check(git_repository_odb(out(database), repository.handle()));
           return StoredObject::read(database.get(), id).has_value();
         });
       }},
      {"read ahead",
       [](const Repository& repository, const git_oid& id) {
         return repository.withLock([&] {
           const std::unique_ptr<StoredObjectReadAhead> readAhead =
               StoredObjectReadAhead::make(repository.handle(), 2);
           if (!readAhead) throw std::runtime_error("no read-ahead");
           return readAhead->bytes(readAhead->request({&id, 1})).has_value();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.commitFile(S("dir/a.txt"), S("a\n"), S("one"));
    const QString hex = repo.git({S("rev-parse"), S("HEAD:dir")});
    const QByteArray stored = fileBytes(looseObjectPath(repo, hex));
    replaceLooseObject(repo, hex, stored.left(stored.size() / 2));
    const ChildEnd end = runInChild([&] {
      if (c.reads(*openRepository(repo), test::rawId(hex))) throw std::runtime_error("read a damaged tree");
    });
    EXPECT_EQ(end.outcome, "returned");
  }
}

// Objects stored loose and packed read as git stored them, by id, short id
// and header.
TEST(LooseObjectBackend, GoodObjectsRead) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "loose");
    test::GitRepo repo;
    const QByteArray content = sampleContent();
    repo.writeBytes(S("data.txt"), content);
    const QString head = repo.commitAll(S("data"));
    const QString blob = repo.git({S("rev-parse"), S("HEAD:data.txt")});
    if (packed) {
      repo.git({S("gc"), S("-q")});
      ASSERT_FALSE(QFile::exists(looseObjectPath(repo, blob)));
    }
    const std::shared_ptr<Repository> repository = openRepository(repo);
    const std::optional<Blob> read = repository->blob(*OID::fromRawValue(blob));
    ASSERT_TRUE(read);
    EXPECT_EQ(repository->withLock([&] { return QByteArray(read->unlockedData()); }), content);
    const std::optional<Commit> commit = repository->commit(head.left(8));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->oid(), *OID::fromRawValue(head));
    EXPECT_EQ(readHeader(*repository, blob), S("blob %1").arg(content.size()).toStdString());
  }
}

// git reads packed objects first; so do we, and a damaged loose copy of a
// packed object is never looked at.
TEST(LooseObjectBackend, APackedObjectIsReadFromItsPackBeforeAnyLooseCopy) {
  test::GitRepo repo;
  const QByteArray content = sampleContent();
  repo.writeBytes(S("data.txt"), content);
  repo.commitAll(S("data"));
  const QString hex = repo.git({S("rev-parse"), S("HEAD:data.txt")});
  const QByteArray stored = fileBytes(looseObjectPath(repo, hex));
  repo.git({S("gc"), S("-q")});
  ASSERT_FALSE(QFile::exists(looseObjectPath(repo, hex)));
  repo.writeBytes(S(".git/objects/%1/%2").arg(hex.left(2), hex.mid(2)), stored.left(stored.size() / 2));
  const ChildEnd end = runInChild([&] {
    const std::shared_ptr<Repository> repository = openRepository(repo);
    const std::optional<Blob> blob = repository->blob(*OID::fromRawValue(hex));
    if (!blob || repository->withLock([&] { return QByteArray(blob->unlockedData()); }) != content)
      throw std::runtime_error("another content");
  });
  EXPECT_EQ(end.outcome, "returned") << end.message;
}

// A commit made through the repository is written loose, reads back, and
// git reads it too.
TEST(LooseObjectBackend, ObjectsAreStillWritten) {
  test::GitRepo repo;
  const QString first = repo.commitFile(S("a.txt"), S("one\n"), S("first"));
  repo.git({S("gc"), S("-q")});
  repo.writeFile(S("a.txt"), S("two\n"));
  repo.git({S("add"), S("a.txt")});
  const std::shared_ptr<Repository> repository = openRepository(repo);
  const std::optional<Commit> made = createCommit(repository, S("second")).result();
  ASSERT_TRUE(made);
  const QString hex = made->oid().rawValue();
  EXPECT_TRUE(QFile::exists(looseObjectPath(repo, hex)));
  EXPECT_EQ(repo.git({S("rev-parse"), S("HEAD~1")}), first);
  EXPECT_EQ(repo.git({S("cat-file"), S("-p"), S("HEAD:a.txt")}), S("two"));
  repo.git({S("fsck"), S("--strict")});
  const std::optional<Commit> reread = repository->commit(made->oid());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->oid(), made->oid());
}

// A shared clone reads the objects of the repository its alternates file
// names, given absolutely or relative to its objects folder, and a damaged
// loose object there fails as in its own folder.
TEST(LooseObjectBackend, ObjectsOfAnAlternateReadThroughTheSameChecks) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    test::GitRepo origin;
    const QByteArray content = sampleContent();
    origin.writeBytes(S("data.txt"), content);
    origin.commitAll(S("data"));
    origin.writeBytes(S("other.txt"), content + "other\n");
    origin.commitAll(S("other"));
    const QString good = origin.git({S("rev-parse"), S("HEAD:data.txt")});
    const QString bad = origin.git({S("rev-parse"), S("HEAD:other.txt")});
    test::GitRepo clone(false);
    origin.git({S("clone"), S("-q"), S("--shared"), S("--no-checkout"), origin.path(), clone.path()});
    if (relative) {
      const QString objects = clone.filePath(S(".git/objects"));
      clone.writeBytes(
          S(".git/objects/info/alternates"),
          QFile::encodeName(QDir(objects).relativeFilePath(origin.filePath(S(".git/objects")))) + '\n');
    }
    ASSERT_FALSE(QFile::exists(looseObjectPath(clone, good)));
    const QByteArray stored = fileBytes(looseObjectPath(origin, bad));
    replaceLooseObject(origin, bad, stored.left(stored.size() / 2));

    const std::shared_ptr<Repository> repository = openRepository(clone);
    const std::optional<Blob> read = repository->blob(*OID::fromRawValue(good));
    ASSERT_TRUE(read);
    EXPECT_EQ(repository->withLock([&] { return QByteArray(read->unlockedData()); }), content);
    const ChildEnd end = runInChild([&] { openRepository(clone)->blob(*OID::fromRawValue(bad)); });
    EXPECT_EQ(end.outcome, "LibGitError");
    EXPECT_THAT(end.message, HasSubstr("damaged loose object " + bad.toStdString()));
  }
}

// A diff of many files makes its patches on several threads, each worker on
// a repository handle of its own: with every blob it adds damaged, it still
// loads, each delta carrying the failure of its blob. The load runs in a process of its own
// (this test again, told by the environment) that is killed if it never
// ends, since a worker spinning in the pool cannot be stopped otherwise.
TEST(LooseObjectBackend, ADiffOfManyDamagedBlobsLoads) {
  const QString childRepository = qEnvironmentVariable(kDiffRepositoryVariable);
  if (!childRepository.isEmpty()) {
    const std::shared_ptr<Repository> repository =
        Repository::make(QUrl::fromLocalFile(childRepository), false);
    ASSERT_TRUE(repository);
    const std::optional<Commit> head = repository->commit(S("HEAD"));
    const std::optional<Commit> parent = repository->commit(S("HEAD~1"));
    ASSERT_TRUE(head && parent);
    const std::shared_ptr<Diff> diff =
        Diff::treeToTreeLocked(Diff::makeOptions(), repository, parent->tree(), head->tree(), std::nullopt);
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->numberOfDeltas(), std::size_t(kDiffFiles));
    const std::vector<Delta> deltas = diff->deltas();
    EXPECT_EQ(deltas.size(), std::size_t(kDiffFiles));
    for (const Delta& delta : deltas) {
      ASSERT_TRUE(delta.failure) << delta.displayPath().toStdString();
      EXPECT_EQ(delta.failure->kind(), DiffFailure::Kind::damagedBlob);
      EXPECT_EQ(delta.failure->path(), delta.displayPath());
      EXPECT_TRUE(delta.patch.hunks.empty());
    }
    return;
  }
  test::GitRepo repo;
  repo.commitFile(S("base.txt"), S("base\n"), S("base"));
  for (int file = 0; file < kDiffFiles; ++file)
    repo.writeBytes(S("many/file%1.txt").arg(file), sampleContent() + QByteArray::number(file));
  repo.commitAll(S("many"));
  for (int file = 0; file < kDiffFiles; ++file) {
    const QString hex = repo.git({S("rev-parse"), S("HEAD:many/file%1.txt").arg(file)});
    const QByteArray stored = fileBytes(looseObjectPath(repo, hex));
    replaceLooseObject(repo, hex, stored.left(stored.size() / 2));
  }
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kDiffRepositoryVariable), repo.path());
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {S("--gtest_filter=LooseObjectBackend.ADiffOfManyDamagedBlobsLoads")});
  // The destructor kills a child that has not ended.
  ASSERT_TRUE(child.waitForFinished(30000)) << "the diff never ended loading";
  const QByteArray output = child.readAllStandardOutput();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}
