/*
 * Changes a temporary folder and counts the events that a watch on it hands to a dispatch queue.
 * The handler runs on the queue's thread, so the test thread reads its results through atomics and
 * polls for them. A second test covers a watch that is cancelled and one whose folder does not
 * exist.
 */
#include "platform/DirectoryWatchSource.h"
#include "platform/DispatchQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using platform::DirectoryWatchSource;
using platform::DispatchQueue;

namespace {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(DirectoryWatchSource, ReportsEntryChangesOnTheQueue) {
  QTemporaryDir folder;
  DispatchQueue queue(QStringLiteral("com.quendar.test.watch"));
  DirectoryWatchSource source(folder.path(), queue);
  std::atomic<int> events{0};
  std::atomic<bool> onQueue{true};
  source.setEventHandler([&] {
    onQueue = onQueue && queue.isCurrent();
    ++events;
  });
  ASSERT_TRUE(source.resume());

  // The order matters: the rename needs the file the first step made, and the removal needs its
  // new name.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"create", [&] { QFile(folder.filePath(QStringLiteral("a"))).open(QIODevice::WriteOnly); }},
      {"rename into place",
       [&] { QFile::rename(folder.filePath(QStringLiteral("a")), folder.filePath(QStringLiteral("b"))); }},
      {"remove", [&] { QFile::remove(folder.filePath(QStringLiteral("b"))); }},
      {"sub-folder", [&] { QDir(folder.path()).mkdir(QStringLiteral("sub")); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Counted afresh for each change, and compared with more-than, since one change may raise
    // several events.
    const int before = events;
    change();
    EXPECT_TRUE(waitFor([&] { return events > before; }));
  }
  EXPECT_TRUE(onQueue);
}

TEST(DirectoryWatchSource, NothingAfterCancelAndMissingFolderFails) {
  QTemporaryDir folder;
  DispatchQueue queue(QStringLiteral("com.quendar.test.watch.cancel"));
  std::atomic<int> events{0};
  std::atomic<int> cancels{0};
  {
    DirectoryWatchSource source(folder.path(), queue);
    source.setEventHandler([&] { ++events; });
    source.setCancelHandler([&] { ++cancels; });
    ASSERT_TRUE(source.resume());
    source.cancel();
    EXPECT_TRUE(source.isCancelled());
    QFile(folder.filePath(QStringLiteral("late"))).open(QIODevice::WriteOnly);
  }
  // The first sync lets queued handlers finish, the pause gives a late event time to reach the
  // queue, and the second sync runs it before the counts are read.
  queue.sync([] {});
  std::this_thread::sleep_for(50ms);
  queue.sync([] {});
  EXPECT_EQ(events, 0);
  EXPECT_EQ(cancels, 1);

  DirectoryWatchSource missing(folder.path() + QStringLiteral("/none"), queue);
  EXPECT_FALSE(missing.resume());
}

}  // namespace
