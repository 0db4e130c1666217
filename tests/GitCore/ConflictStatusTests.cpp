/*
 * Builds real merge conflicts with git and checks what is read back from them: the count, the
 * status of a path on either side and the commits involved. A table of files checks when content
 * counts as binary. Another test follows an opened repository's trackers through a merge and its
 * abort, and the last one checks that a long read leaves the repository lock free and can be
 * stopped.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryAttributes.h"
#include "GitCore/repository/SummaryTracker.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::OpenedRepository;

namespace {

// main and feature both change `path` from `base`; merging feature into
// main stops with a conflict.
void makeMergeConflict(GitRepo& repo, const QString& path, const QByteArray& base, const QByteArray& ours,
                       const QByteArray& theirs) {
  repo.writeBytes(path, base);
  repo.commitAll(QStringLiteral("base"));
  // The branch must start after the base commit and before the "ours" commit, so that base is the
  // common ancestor and both sides differ from it.
  repo.git(
      {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
  repo.writeBytes(path, theirs);
  repo.commitAll(QStringLiteral("theirs"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  repo.writeBytes(path, ours);
  repo.commitAll(QStringLiteral("ours"));
  int code = 0;
  // A conflict makes git exit with an error, so the code is taken here and then ignored.
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("feature")}, &code);
}

}  // namespace

TEST(ConflictStatus, MergeOfATextFile) {
  GitRepo repo;
  makeMergeConflict(repo, QStringLiteral("a.txt"), "base\n", "ours\n", "theirs\n");
  const auto repository = Repository::make(repo.url(), false);
  const ConflictStatusState state = ConflictStatusState::read(*repository);
  EXPECT_EQ(state.conflictCount, 1);
  EXPECT_TRUE(state.isMergeableConflict(QStringLiteral("a.txt")));
  EXPECT_EQ(state.ourStatus(QStringLiteral("a.txt")), IndexEntryStatus::updated);
  EXPECT_EQ(state.theirStatus(QStringLiteral("a.txt")), IndexEntryStatus::updated);
  // A path without a conflict is a valid question: it answers upToDate and not mergeable.
  EXPECT_EQ(state.ourStatus(QStringLiteral("other.txt")), IndexEntryStatus::upToDate);
  EXPECT_FALSE(state.isMergeableConflict(QStringLiteral("other.txt")));
  // Stops the test before the dereference below if either commit is missing.
  ASSERT_TRUE(state.ourCommit && state.theirCommit);
  EXPECT_EQ(state.theirCommit->oid().rawValue(),
            repo.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}));
}

TEST(ConflictStatus, DeletedOnOneSideIsNotMergeable) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("base\n"), QStringLiteral("base"));
  repo.git(
      {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
  repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("a.txt")});
  repo.commitAll(QStringLiteral("delete"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("changed\n"), QStringLiteral("change"));
  int code = 0;
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("feature")}, &code);
  // The temporary pointer is gone after this statement, so the checks below query the state once
  // the test has let go of the repository.
  const ConflictStatusState state = ConflictStatusState::read(*Repository::make(repo.url(), false));
  // The path still counts as conflicted, but with no file left on their side there are no two
  // versions to merge.
  EXPECT_TRUE(state.isConflicted(QStringLiteral("a.txt")));
  EXPECT_FALSE(state.isMergeableConflict(QStringLiteral("a.txt")));
  EXPECT_EQ(state.ourStatus(QStringLiteral("a.txt")), IndexEntryStatus::updated);
  EXPECT_EQ(state.theirStatus(QStringLiteral("a.txt")), IndexEntryStatus::removed);
}

TEST(ConflictStatus, BinaryTestByRawBytes) {
  GitRepo repo;
  repo.writeFile(QStringLiteral(".gitattributes"),
                 QStringLiteral("*.nodiff -diff\n*.text diff\n*.enc working-tree-encoding=UTF-16LE\n"));
  // The only NUL sits at index 8500, beyond the first 8000 bytes that Git examines, so this
  // content must pass as text.
  QByteArray late(9000, 'a');
  late[8500] = '\0';
  QByteArray early("abc");
  // Appended separately because building from a C string stops at the first NUL; the result is 4
  // bytes long.
  early.append('\0');
  struct Case {
    const char* name;
    QString path;
    QByteArray bytes;
    bool binary;
  };
  // Byte arrays with inner NULs carry an explicit length, or they would be cut at the first one.
  // The attribute wins over the content both ways: plain text with diff unset is binary, and a NUL
  // with diff set is not. A byte order mark or a declared encoding also excuses NULs, while
  // Latin-1 text has neither and stays binary.
  const std::vector<Case> cases = {
      {"NUL early", QStringLiteral("early.bin"), early, true},
      {"NUL after 8000 bytes", QStringLiteral("late.bin"), late, false},
      {"diff unset", QStringLiteral("plain.nodiff"), "text\n", true},
      {"diff set", QStringLiteral("nul.text"), early, false},
      {"UTF-16 mark", QStringLiteral("utf16.txt"), QByteArray("\xFF\xFEh\0i\0", 6), false},
      {"encoding attribute", QStringLiteral("x.enc"), QByteArray("h\0i\0", 4), false},
      {"Latin-1 with NUL stays binary", QStringLiteral("latin.dat"), QByteArray("caf\xE9\0\xE9t\xE9", 8),
       true},
      {"missing file", QStringLiteral("gone.txt"), QByteArray(), false},
      {"empty file", QStringLiteral("empty.txt"), QByteArray(""), false},
      {"outside the work tree", QStringLiteral("../escape.bin"), QByteArray(), false},
      {"URL characters", QStringLiteral("a #1?%20.bin"), early, true},
  };
  // Null and empty differ here: QByteArray() writes nothing, which keeps the missing file missing
  // and the outside path untouched, while QByteArray("") creates an empty file.
  for (const Case& c : cases)
    if (!c.bytes.isNull()) repo.writeBytes(c.path, c.bytes);
  const auto repository = Repository::make(repo.url(), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the path with URL characters, true also proves that the file was found; were "#" or "?"
    // to cut the name short, it would answer false like the missing file.
    EXPECT_EQ(isBinary(*repository, c.path), c.binary);
  }
}

TEST(ConflictStatus, TrackerFollowsTheIndexAndFeedsTheSummary) {
  GitRepo repo;
  OpenedRepository* opened = nullptr;
  makeMergeConflict(repo, QStringLiteral("a.txt"), "base\n", "ours\n", "theirs\n");
  // Opened with the merge already stopped, so the first wait below covers the initial read and not
  // a later change.
  OpenedRepository holder(repo);
  opened = &holder;
  const auto conflicts = opened->controller->conflictStatus();
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return conflicts->state().conflictCount == 1; }));
  const auto summary = opened->controller->summaryTracker();
  EXPECT_TRUE(OpenedRepository::waitFor([&] {
    return summary->summary() == QStringLiteral("Merging feature into main");
  })) << summary->summary().toStdString();

  // The abort goes through git and not through the controller, so the trackers have to notice it
  // themselves: the count falls from 1 to 0 and the summary empties.
  repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return conflicts->state().conflictCount == 0; }));
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return summary->summary().isEmpty(); }));
}

// A long conflict list is checked file by file; meanwhile other threads get
// at the repository (the main thread reads it for every snapshot), and a
// reader that is told to stop gives no partial state.
TEST(ConflictStatus, ReadLeavesTheRepositoryFreeBetweenEntriesAndStopsWhenAsked) {
  GitRepo repo;
  const QStringList paths = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
  for (const QString& path : paths) repo.writeBytes(path, "base\n");
  repo.commitAll(QStringLiteral("base"));
  repo.git(
      {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
  for (const QString& path : paths) repo.writeBytes(path, "theirs\n");
  repo.commitAll(QStringLiteral("theirs"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  for (const QString& path : paths) repo.writeBytes(path, "ours\n");
  repo.commitAll(QStringLiteral("ours"));
  int code = 0;
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("feature")}, &code);
  const auto repository = Repository::make(repo.url(), false);

  int asked = 0;
  bool lockedOut = false;
  const std::optional<ConflictStatusState> whole = ConflictStatusState::read(*repository, [&] {
    ++asked;
    // Tried from a second thread, because a recursive lock would let the reading thread in again
    // and hide that it is held. tryLock does not wait; a blocking lock could hang, with the reader
    // waiting in join while holding it.
    std::thread other([&] {
      if (repository->lock().tryLock())
        repository->lock().unlock();
      else
        lockedOut = true;
    });
    // Joining first means the counters are never touched by two threads at once, and the lock is
    // released before the read goes on.
    other.join();
    return false;
  });
  ASSERT_TRUE(whole);
  // The callback is asked once per conflicted file, here three times.
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(lockedOut);
  // Pausing between entries must not change the result compared with a read without a callback.
  EXPECT_EQ(*whole, ConflictStatusState::read(*repository));
  EXPECT_EQ(whole->conflictCount, 3);

  // The first call compares 1 with 2 and lets the read go on; the second returns true and stops
  // it, so the optional comes back empty although a file was already let through.
  int entries = 0;
  EXPECT_FALSE(ConflictStatusState::read(*repository, [&] { return ++entries == 2; }));
}
