#include "GitCore/git/Repository.h"
#include "GitCore/git/StoredObjectReadAhead.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <vector>

using namespace vantry;
using vantry::test::S;

namespace {

std::unique_ptr<StoredObjectReadAhead> makeReadAhead(const std::shared_ptr<Repository>& repository,
                                                     std::size_t capacity) {
  return repository->withLock([&] { return StoredObjectReadAhead::make(repository->handle(), capacity); });
}

}  // namespace

// Trees stored loose, in a pack, and only in an alternate's objects (a
// shared clone), asked for in more turns than the read-ahead holds, with a
// missing object and tickets released unread among them: git's bytes for
// each one read, none for the missing one.
TEST(StoredObjectReadAhead, ReadsTheObjectsAskedForInOrder) {
  struct Case {
    const char* name;
    bool packed;
    bool shared;
  };
  const std::vector<Case> cases{
      {"loose", false, false},
      {"packed", true, false},
      {"in an alternate", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo origin;
    QStringList trees;
    for (int i = 0; i < 9; ++i) {
      origin.commitFile(S("dir/f%1.txt").arg(i), S("%1\n").arg(i), S("commit %1").arg(i));
      trees.append(origin.git({S("rev-parse"), S("HEAD^{tree}")}));
    }
    if (c.packed) origin.git({S("gc"), S("-q")});
    test::GitRepo clone(false);
    if (c.shared) {
      origin.git({S("clone"), S("-q"), S("--shared"), origin.path(), clone.path()});
      ASSERT_TRUE(QFile::exists(clone.filePath(S(".git/objects/info/alternates"))));
    }
    const test::GitRepo& repo = c.shared ? clone : origin;
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    const std::unique_ptr<StoredObjectReadAhead> readAhead = makeReadAhead(repository, 4);
    ASSERT_TRUE(readAhead);

    // Three turns of three: the first tree of each turn is released unread,
    // and the second is missing in the middle turn.
    const git_oid missing = test::rawId(S("0123456789abcdef0123456789abcdef01234567"));
    for (int turn = 0; turn < 3; ++turn) {
      std::vector<git_oid> ids;
      for (int i = 0; i < 3; ++i) ids.push_back(test::rawId(trees[3 * turn + i]));
      if (turn == 1) ids[1] = missing;
      const StoredObjectReadAhead::Ticket first = readAhead->request(ids);
      readAhead->release(first + 1);
      for (int i = 1; i < 3; ++i) {
        const std::optional<StoredObjectReadAhead::Bytes> bytes = readAhead->bytes(first + std::uint64_t(i));
        if (turn == 1 && i == 1) {
          EXPECT_FALSE(bytes);
          continue;
        }
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->type, GIT_OBJECT_TREE);
        EXPECT_EQ(QByteArray(bytes->data, qsizetype(bytes->size)),
                  repo.storedBytes("tree", trees[3 * turn + i]));
      }
      readAhead->release(first + 3);
      EXPECT_EQ(readAhead->heldCount(), 0u);
    }
  }
}

// Going while asked for more than it has read: its thread stops within a
// read and is joined (a sanitizer build sees anything it leaves behind).
TEST(StoredObjectReadAhead, StopsWhenDestroyedWithReadsLeft) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  const git_oid tree = test::rawId(repo.git({S("rev-parse"), S("HEAD^{tree}")}));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  std::unique_ptr<StoredObjectReadAhead> readAhead = makeReadAhead(repository, 4096);
  ASSERT_TRUE(readAhead);
  readAhead->request(std::vector<git_oid>(4096, tree));
  ASSERT_TRUE(readAhead->bytes(0));
  readAhead.reset();
}

// A walk waiting for its object while the read-ahead holds more bytes than
// it keeps (two objects of 5 MiB) still gets the object, and it is whole.
TEST(StoredObjectReadAhead, AWalkWaitingPastTheByteLimitGetsItsObject) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  const git_oid tree = test::rawId(repo.git({S("rev-parse"), S("HEAD^{tree}")}));
  std::vector<git_oid> ids;
  std::mt19937 random(7);
  constexpr qsizetype kLarge = qsizetype(5) << 20;
  for (int i = 0; i < 2; ++i) {
    QByteArray bytes(kLarge, Qt::Uninitialized);
    for (char& byte : bytes) byte = char(random());
    const QString path = repo.filePath(S("large%1.bin").arg(i));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ids.push_back(test::rawId(repo.git({S("hash-object"), S("-w"), path})));
  }
  ids.push_back(tree);
  ids.push_back(tree);
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::unique_ptr<StoredObjectReadAhead> readAhead = makeReadAhead(repository, 8);
  ASSERT_TRUE(readAhead);
  const StoredObjectReadAhead::Ticket first = readAhead->request(ids);
  // Bounded, so that a walk left waiting fails the test instead of hanging it.
  std::future<std::optional<StoredObjectReadAhead::Bytes>> answer =
      std::async(std::launch::async, [&] { return readAhead->bytes(first); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const std::optional<StoredObjectReadAhead::Bytes> bytes = answer.get();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->type, GIT_OBJECT_BLOB);
  EXPECT_EQ(bytes->size, std::size_t(kLarge));
}
