/*
 * Makes real changes in temporary folders and checks which events come back, with which flags and
 * how often. Reports arrive while the test pumps the main loop, so the collecting code needs no
 * locks. Checks that nothing arrives pump for longer than the watcher's latency before they look.
 * The last test uses the stream beneath the watcher directly, with a lowered watch limit.
 */
#include "Utilities/FSEventsWatcher.h"

#include "platform/FileEventStream.h"
#include "platform/Log.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using namespace vantry;
using namespace std::chrono_literals;
namespace Flag = platform::FileEventFlag;

namespace {

// The file is closed, and its contents written out, when the function returns. A failed open ends
// only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& contents,
               QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile file(path);
  ASSERT_TRUE(file.open(mode)) << path.toStdString();
  file.write(contents);
}

// Collects what a watcher reports: every batch, and every event by path
// relative to the root.
class Recorder {
 public:
  explicit Recorder(QString root) : m_root(std::move(root)) {}

  FSEventsWatcher::Callback callback() {
    // Holds a pointer to the recorder, which must therefore outlive the watcher; the test declares
    // it first for that reason.
    return [this](const std::vector<FileEvent>& events) {
      ++m_batches;
      for (const FileEvent& event : events) {
        ASSERT_TRUE(event.eventPath && event.eventFlag && event.eventId);
        const QString relative = QDir(m_root).relativeFilePath(*event.eventPath);
        // Appended, not merged, so a path reported twice gives two entries and fails the check for
        // one.
        m_events[relative.toStdString()].push_back(*event.eventFlag);
      }
    };
  }

  // Waits for the paths to be reported, then one more latency so that a
  // second report of any of them would show.
  std::map<std::string, std::vector<std::uint32_t>> take(const std::vector<std::string>& expected) {
    // Running out of time is not an error here: the missing path is then reported by
    // expectOnceEach.
    vantry::test::pumpMainUntil(
        [&] {
          for (const auto& path : expected)
            if (!m_events.count(path)) return false;
          return true;
        },
        10s);
    vantry::test::pumpMainFor(FSEventsWatcher::kLatency + 400ms);
    // Empties the map, so the next step sees only its own events. The batch count goes on.
    return std::exchange(m_events, {});
  }

  int batches() const { return m_batches; }

 private:
  QString m_root;
  std::map<std::string, std::vector<std::uint32_t>> m_events;
  int m_batches = 0;
};

struct Expected {
  std::string path;
  std::uint32_t flags;  // each must be set
};

// Checks both ways: every expected path has exactly one event, and no other path has any. Flags
// beyond the expected ones are allowed.
void expectOnceEach(const std::map<std::string, std::vector<std::uint32_t>>& seen,
                    const std::vector<Expected>& expected) {
  EXPECT_EQ(seen.size(), expected.size());
  for (const auto& [path, flags] : expected) {
    SCOPED_TRACE(path);
    const auto found = seen.find(path);
    ASSERT_NE(found, seen.end());
    ASSERT_EQ(found->second.size(), 1u);
    EXPECT_EQ(found->second.front() & flags, flags) << std::hex << found->second.front();
  }
  for (const auto& [path, flags] : seen) {
    const bool wanted =
        std::any_of(expected.begin(), expected.end(), [&](const Expected& e) { return e.path == path; });
    EXPECT_TRUE(wanted) << "unexpected event for " << path << " flags " << std::hex << flags.front();
  }
}

TEST(FSEventsWatcherTest, ReportsEachChangeInNewNestedFoldersOnceAfterTheLatency) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString root = folder.path();
  Recorder recorder(root);
  FSEventsWatcher watcher(QStringList{root});
  watcher.watch(recorder.callback());
  ASSERT_TRUE(watcher.isWatching());

  // Started before the first change, so the time measured includes the whole delay before the
  // first batch.
  QElapsedTimer sinceChange;
  sinceChange.start();
  // The folders are filled at once, perhaps before the watcher has got round to watching them.
  // What lies inside must still be reported, and not a second time.
  ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b/c")));
  writeFile(root + QStringLiteral("/a/b/c/one.txt"), "one");
  writeFile(root + QStringLiteral("/a/top.txt"), "top");
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return recorder.batches() > 0; }, 10s));
  EXPECT_GE(sinceChange.elapsed(), 500);
  const std::uint32_t folderCreated = Flag::itemCreated | Flag::itemIsDir;
  const std::uint32_t fileCreated = Flag::itemCreated | Flag::itemIsFile;
  expectOnceEach(recorder.take({"a", "a/b", "a/b/c", "a/b/c/one.txt", "a/top.txt"}),
                 {{"a", folderCreated},
                  {"a/b", folderCreated},
                  {"a/b/c", folderCreated},
                  {"a/b/c/one.txt", fileCreated},
                  {"a/top.txt", fileCreated}});

  writeFile(root + QStringLiteral("/a/b/c/one.txt"), " more", QIODevice::Append);
  expectOnceEach(recorder.take({"a/b/c/one.txt"}),
                 {{"a/b/c/one.txt", Flag::itemModified | Flag::itemIsFile}});

  ASSERT_TRUE(
      QFile::rename(root + QStringLiteral("/a/b/c/one.txt"), root + QStringLiteral("/a/b/c/two.txt")));
  // A rename is reported under both names, old and new, each with the renamed flag.
  expectOnceEach(recorder.take({"a/b/c/one.txt", "a/b/c/two.txt"}),
                 {{"a/b/c/one.txt", Flag::itemRenamed}, {"a/b/c/two.txt", Flag::itemRenamed}});

  // A renamed folder stays watched under its new name.
  ASSERT_TRUE(QDir(root).rename(QStringLiteral("a/b"), QStringLiteral("a/moved")));
  expectOnceEach(recorder.take({"a/b", "a/moved"}), {{"a/b", Flag::itemRenamed | Flag::itemIsDir},
                                                     {"a/moved", Flag::itemRenamed | Flag::itemIsDir}});
  // The file sits two levels below the renamed folder, so the new name has to reach its subfolders
  // too; a stale path would come back as "a/b/c/three.txt".
  writeFile(root + QStringLiteral("/a/moved/c/three.txt"), "three");
  expectOnceEach(recorder.take({"a/moved/c/three.txt"}), {{"a/moved/c/three.txt", fileCreated}});

  // The files go first, since rmdir removes only an empty folder. Each removal must give its own
  // event.
  ASSERT_TRUE(QFile::remove(root + QStringLiteral("/a/moved/c/two.txt")));
  ASSERT_TRUE(QFile::remove(root + QStringLiteral("/a/moved/c/three.txt")));
  ASSERT_TRUE(QDir(root).rmdir(QStringLiteral("a/moved/c")));
  expectOnceEach(recorder.take({"a/moved/c/two.txt", "a/moved/c/three.txt", "a/moved/c"}),
                 {{"a/moved/c/two.txt", Flag::itemRemoved | Flag::itemIsFile},
                  {"a/moved/c/three.txt", Flag::itemRemoved | Flag::itemIsFile},
                  {"a/moved/c", Flag::itemRemoved | Flag::itemIsDir}});
}

TEST(FSEventsWatcherTest, MetadataOnlyBatchGivesAnEmptyList) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath(QStringLiteral("f.txt"));
  // Written before the watch begins, so that the permission change is the only thing to report.
  writeFile(file, "x");
  int calls = 0;
  // Starts at a size that no batch here will have, so 0 can only have come from a call.
  std::size_t lastSize = 99;
  FSEventsWatcher watcher(QStringList{folder.path()});
  watcher.watch([&](const std::vector<FileEvent>& events) {
    ++calls;
    lastSize = events.size();
  });
  // A change of permissions alone still calls back, but leaves no event in the list.
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return calls > 0; }, 10s));
  EXPECT_EQ(lastSize, 0u);
}

TEST(FSEventsWatcherTest, NewPathsMoveTheStreamAndKeepTheCallback) {
  QTemporaryDir first, second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  std::vector<QString> paths;
  std::vector<QString> secondCallbackPaths;
  FSEventsWatcher watcher(QStringList{first.path()});
  watcher.watch([&](const std::vector<FileEvent>& events) {
    for (const FileEvent& event : events) paths.push_back(*event.eventPath);
  });
  // A second watch keeps the first stream and the first callback.
  watcher.watch([&](const std::vector<FileEvent>& events) {
    for (const FileEvent& event : events) secondCallbackPaths.push_back(*event.eventPath);
  });
  // Moves the running stream to the other folder without a new call to watch.
  watcher.setWatchingPaths(QStringList{second.path()});
  ASSERT_TRUE(watcher.isWatching());

  // The old folder is changed first. If it were still watched, its event would arrive no later
  // than the awaited one or during the extra pumping below.
  writeFile(first.filePath(QStringLiteral("old.txt")), "x");
  writeFile(second.filePath(QStringLiteral("new.txt")), "x");
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !paths.empty(); }, 10s));
  vantry::test::pumpMainFor(FSEventsWatcher::kLatency + 300ms);
  EXPECT_EQ(paths, std::vector<QString>{second.filePath(QStringLiteral("new.txt"))});
  EXPECT_TRUE(secondCallbackPaths.empty());
}

TEST(FSEventsWatcherTest, PauseStopsReportsUntilResumed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::vector<QString> paths;
  FSEventsWatcher watcher(QStringList{folder.path()});
  watcher.watch([&](const std::vector<FileEvent>& events) {
    for (const FileEvent& event : events) paths.push_back(*event.eventPath);
  });
  // Changes made while paused are dropped, not kept for later: after resuming, only the newer file
  // is reported.
  watcher.pause();
  writeFile(folder.filePath(QStringLiteral("while-paused.txt")), "x");
  vantry::test::pumpMainFor(FSEventsWatcher::kLatency + 300ms);
  EXPECT_TRUE(paths.empty());

  watcher.resume();
  writeFile(folder.filePath(QStringLiteral("after.txt")), "x");
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !paths.empty(); }, 10s));
  EXPECT_EQ(paths, std::vector<QString>{folder.filePath(QStringLiteral("after.txt"))});

  // Without paths nothing is watched.
  FSEventsWatcher idle;
  idle.watch([](const std::vector<FileEvent>&) {});
  EXPECT_FALSE(idle.isWatching());
}

TEST(FileEventStreamTest, FallsBackToCoarseRootEventsAtTheWatchLimit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString root = folder.path();
  ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("x/y")));

  // Atomic, as a log entry may come from a thread other than the test's.
  std::atomic<bool> logged{false};
  platform::Log::setObserver([&](const platform::LogEntry& entry) {
    if (entry.message.contains(QStringLiteral("inotify watch limit reached"))) logged = true;
  });
  platform::FileEventStream::setWatchLimit(2);  // root and x; y stays without a watch
  std::vector<platform::FileEventStream::Event> events;
  platform::FileEventStream stream(QStringList{root}, 100ms,
                                   [&](const std::vector<platform::FileEventStream::Event>& batch) {
                                     events.insert(events.end(), batch.begin(), batch.end());
                                   });
  ASSERT_TRUE(stream.start());
  // Waits for the message before writing, so the limit has certainly been met when the deep file
  // appears.
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return logged.load(); }, 5s));

  writeFile(root + QStringLiteral("/x/y/deep.txt"), "x");
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !events.empty(); }, 10s));
  // The folder without a watch can't name the file, so the event names the root and carries the
  // flag telling the receiver to scan below it.
  EXPECT_EQ(events.front().path, root);
  const std::uint32_t coarse = Flag::itemModified | Flag::itemIsDir | Flag::mustScanSubDirs;
  EXPECT_EQ(events.front().flags & coarse, coarse);

  // The limit and the observer are set through static calls and would outlast the test. The
  // observer also refers to a local, so it must be removed before that local goes away.
  stream.stop();
  platform::FileEventStream::setWatchLimit(0);
  platform::Log::setObserver(nullptr);
}

}  // namespace
