/*
 * Exercises the watcher that waits for a merge's status in a session folder and reports it through
 * a callback. Each test that uses a session opens a sandbox first, so that its folder is made in a
 * private runtime folder. The usual path is create, waitUntilStarted, writeStatus, then polling
 * until the callback has counted a call. Other tests cover the hold that marks a session as
 * awaited, which decides whether removeIfAbandoned may delete the folder.
 */
#include "handoff/MergeToolMetaData.h"
#include "handoff/MergeToolStatusWatcher.h"
#include "handoff/PrivateFolder.h"
#include "handoff/SessionFolderHold.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace vantry;
using namespace vantry::test;

namespace {

// The fields are atomic because the test polls them while the callback may run on another thread.
// No test writes -1000, so it shows that no status came.
struct Outcome {
  std::atomic<int> status{-1000};
  std::atomic<int> calls{0};
};

// The callback keeps a reference to the outcome, so the outcome must outlive the watcher; the
// tests declare it first for that reason. The status is stored before the count goes up, so a test
// that sees a call also sees its status.
std::shared_ptr<MergeToolStatusWatcher> watch(const MergeToolMetaData& metadata, Outcome& outcome) {
  return MergeToolStatusWatcher::create(metadata, [&outcome](int status) {
    outcome.status = status;
    ++outcome.calls;
  });
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tried before the clock, so one that already holds returns true without
  // sleeping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The limits are those of a 32-bit int: -2147483648 is accepted, and 2147483648, one above the
// maximum, is refused. A trailing newline or leading space also makes the text invalid instead of
// being trimmed.
TEST(MergeToolStatusWatcher, ParsesDecimal32BitIntegersOnly) {
  const std::vector<std::pair<QByteArray, std::optional<int>>> cases = {
      {"0", 0},           {"-3", -3},   {"+7", 7},
      {"3", 3},           {"256", 256}, {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483648", {}}, {"0\n", {}},  {" 0", {}},
      {"", {}},           {"-", {}},    {"1e3", {}},
      {"--1", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(MergeToolStatusWatcher::parseStatus(text), expected);
  }
}

TEST(MergeToolStatusWatcher, EndsWithTheWrittenOutcome) {
  HandoffSandbox sandbox;
  for (const int value : {0, -3, -1, -2, 3}) {
    SCOPED_TRACE(value);
    const MergeToolMetaData metadata =
        MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
    Outcome outcome;
    auto watcher = watch(metadata, outcome);
    // Writing only after the watch has started makes this test the notification path, not the
    // initial read.
    ASSERT_TRUE(watcher->waitUntilStarted());
    metadata.writeStatus(value);
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, value);
    EXPECT_FALSE(QFileInfo::exists(metadata.path())) << "the session folder is removed";
  }
}

TEST(MergeToolStatusWatcher, KeepsWaitingThroughOtherChangesAndBadStatus) {
  HandoffSandbox sandbox;
  const MergeToolMetaData metadata = MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
  Outcome outcome;
  auto watcher = watch(metadata, outcome);
  ASSERT_TRUE(watcher->waitUntilStarted());
  writeFile(metadata.path() + QStringLiteral("/other"), "x");
  // With its newline this is no valid status, so the watcher must treat it as not yet written and
  // go on waiting.
  writeFile(metadata.statusPath(), "0\n");
  writeFile(metadata.path() + QStringLiteral("/other2"), "x");
  // Leaves time for the three changes to be noticed; a wrong call would otherwise come after the
  // check.
  std::this_thread::sleep_for(100ms);
  watcher->checkNow();
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_TRUE(QFileInfo::exists(metadata.path()));

  metadata.writeStatus(-3);
  ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
  EXPECT_EQ(outcome.status, -3);
}

TEST(MergeToolStatusWatcher, ReadsAStatusWrittenBeforeTheWatchStarted) {
  HandoffSandbox sandbox;
  const MergeToolMetaData metadata = MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
  metadata.writeStatus(0);
  Outcome outcome;
  auto watcher = watch(metadata, outcome);
  watcher->waitUntilStarted();
  // There is no polling here: a status found at the start must have been reported by the time
  // waitUntilStarted returns, and just once.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.status, 0);
}

TEST(MergeToolStatusWatcher, HoldsItsSessionForAsLongAsItWaits) {
  HandoffSandbox sandbox;
  const MergeToolMetaData metadata = MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
  {
    // The inner block ends the watcher's life while the metadata lives on, so the same session can
    // be checked with and without its hold.
    Outcome outcome;
    auto watcher = watch(metadata, outcome);
    ASSERT_TRUE(watcher->waitUntilStarted());
    EXPECT_TRUE(metadata.isAwaited());
    EXPECT_FALSE(metadata.removeIfAbandoned());
    EXPECT_TRUE(QFileInfo::exists(metadata.path()));
  }
  EXPECT_FALSE(metadata.isAwaited()) << "the tool is gone";
  EXPECT_TRUE(metadata.removeIfAbandoned());
  EXPECT_FALSE(QFileInfo::exists(metadata.path())) << "nobody else would remove it";
}

TEST(MergeToolStatusWatcher, AKilledToolHoldsItsSessionNoLonger) {
  HandoffSandbox sandbox;
  const MergeToolMetaData metadata = MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
  const pid_t tool = ::fork();
  ASSERT_GE(tool, 0);
  // The child takes the hold and never leaves the loop, so it cannot run on into the rest of the
  // test program.
  if (tool == 0) {
    const SessionFolderHold hold(metadata.path());
    for (;;) ::pause();
  }
  EXPECT_TRUE(waitFor([&] { return metadata.isAwaited(); }));
  ::kill(tool, SIGKILL);
  // SIGKILL runs no destructors, so the hold has to end with the process itself. Reaping the child
  // first makes sure that it has ended before the check.
  ASSERT_EQ(::waitpid(tool, nullptr, 0), tool);
  EXPECT_FALSE(metadata.isAwaited());
}

TEST(MergeToolStatusWatcher, AnAbandonedSessionIsRemovedOnlyInsideThePrivateFolder) {
  HandoffSandbox sandbox;
  QTemporaryDir elsewhere;
  const QString link = PrivateFolder::ensure() + QStringLiteral("/link-to-elsewhere");
  ASSERT_TRUE(QFile::link(elsewhere.path(), link));
  // One folder lies outside the private folder, and the other is a link inside it that leads out.
  // Both calls return true, since nobody waits, yet neither may delete anything.
  for (const QString& folder : {elsewhere.path(), link}) {
    SCOPED_TRACE(folder.toStdString());
    const MergeToolMetaData session(QStringLiteral("/r"), QStringLiteral("/r/f"), folder);
    EXPECT_TRUE(session.removeIfAbandoned()) << "no tool waits for it";
    EXPECT_TRUE(QFileInfo::exists(folder));
  }
  // The existence check above follows links and so speaks for the target; this one shows that the
  // link itself was left alone.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  QFile::remove(link);
}

TEST(MergeToolStatusWatcher, MissingFolderCannotBeWatched) {
  HandoffSandbox sandbox;
  const MergeToolMetaData metadata = MergeToolMetaData::create(QStringLiteral("/r"), QStringLiteral("/r/f"));
  // The folder goes before the watcher is created, so the start must fail and the callback must
  // stay silent.
  QDir(metadata.path()).removeRecursively();
  Outcome outcome;
  auto watcher = watch(metadata, outcome);
  EXPECT_FALSE(watcher->waitUntilStarted());
  EXPECT_EQ(outcome.calls, 0);
}

}  // namespace
