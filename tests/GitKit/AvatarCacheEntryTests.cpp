#include "GitCore/git/AvatarInfo.h"
#include "GitKit/historyview/avatars/AvatarFetchFailures.h"
#include "GitKit/historyview/avatars/AvatarImageView.h"
#include "GitKit/historyview/avatars/AvatarURLCache.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "platform/FileWriter.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantry;

namespace {

using vantry::test::S;

std::shared_ptr<const AvatarInfo> person(const QString& email, const QString& initials) {
  return std::make_shared<InitialsAvatarInfo>(false, std::nullopt, email, initials);
}

using RecordingClient = test::RecordingAvatarClient;

bool exists(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a test puts where a cache entry belongs.
enum class Damage { linkToAPicture, linkToZeros, danglingLink, pipe, oversized, folder };

// Puts `damage` at `entry`; `picture` is a file of the user's outside the
// cache, which a link points to.
void make(Damage damage, const QString& entry, const QString& picture) {
  const QByteArray path = QFile::encodeName(entry);
  switch (damage) {
    case Damage::linkToAPicture:
      ASSERT_EQ(::symlink(QFile::encodeName(picture).constData(), path.constData()), 0);
      break;
    case Damage::linkToZeros:
      ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
      break;
    case Damage::danglingLink:
      ASSERT_EQ(::symlink("/nonexistent/avatar", path.constData()), 0);
      break;
    case Damage::pipe:
      ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
      break;
    case Damage::oversized: {
      // Sparse: the size is there without the disk space.
      const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::ftruncate(fd, AvatarURLCache::kMaximumEntrySize + 1), 0);
      ::close(fd);
      break;
    }
    case Damage::folder:
      ASSERT_TRUE(QDir().mkpath(entry + S("/inside")));
      break;
  }
}

// Runs `work`; should it still be running after a bound, something is
// stuck opening the pipe at `pipe`, and a writer that opens and closes it
// lets that reader go on. Answers whether the rescue was needed, so that a
// read of the pipe fails the test instead of hanging it.
bool neededRescueFromPipe(const QString& pipe, const std::function<void()>& work) {
  std::mutex mutex;
  std::condition_variable condition;
  bool done = false;
  bool rescued = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (condition.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    rescued = true;
    while (!done) {
      lock.unlock();
      const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      lock.lock();
      condition.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
    }
  });
  work();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  condition.notify_all();
  watchdog.join();
  return rescued;
}

// How many of the captured lines hold `text`: other work of the process
// may log meanwhile.
qsizetype linesNaming(test::LogCapture& log, const QString& text) {
  qsizetype count = 0;
  for (const QString& message : log.messages())
    if (message.contains(text)) ++count;
  return count;
}

class AvatarCacheEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    picture = folder.filePath(S("my-picture.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::pngBytes(24, 24, Qt::green));
  }

  QTemporaryDir folder;
  QString picture;  // the user's own file, outside the cache
};

// Whatever stands where an entry belongs, only a regular file of a bounded
// size is read, and never through a link; anything else is taken away as a
// cache may take its entries, with one line in the log, and the next store
// writes a plain file there.
TEST_F(AvatarCacheEntryTest, UnusableEntriesAreTakenAwayUnreadAndReplacedByTheNextStore) {
  AvatarURLCache cache(folder.filePath(S("cache/avatars")));
  ASSERT_TRUE(QDir().mkpath(cache.folder()));
  struct Case {
    const char* name;
    Damage damage;
  };
  const std::vector<Case> cases = {
      {"link to a picture of the user's", Damage::linkToAPicture},
      {"link to a device that never ends", Damage::linkToZeros},
      {"link to nothing", Damage::danglingLink},
      {"named pipe", Damage::pipe},
      {"file beyond the bound", Damage::oversized},
      {"folder", Damage::folder},
  };
  const QByteArray pictureBytes = bytesOf(picture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl url = *AvatarInfo::avatarURL(S("%1@example.com").arg(int(c.damage)));
    const QString entry = cache.entryPath(url);
    make(c.damage, entry, picture);
    test::LogCapture log;
    std::optional<QByteArray> read;
    EXPECT_FALSE(neededRescueFromPipe(entry, [&] { read = cache.cachedData(url); }));
    EXPECT_FALSE(read);
    EXPECT_FALSE(exists(entry)) << "the entry is taken away";
    EXPECT_EQ(linesNaming(log, QFileInfo(entry).fileName()), 1);
    EXPECT_FALSE(cache.cachedData(url));
    EXPECT_EQ(linesNaming(log, QFileInfo(entry).fileName()), 1) << "an absent entry is nothing to report";

    const QByteArray fetched = test::pngBytes(8, 8);
    cache.store(url, fetched);
    EXPECT_TRUE(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink());
    EXPECT_EQ(cache.cachedData(url), fetched);
    EXPECT_EQ(bytesOf(picture), pictureBytes);
  }
}

// A cache folder that cannot take files costs one log line, not one a
// picture, and the pictures still reach whoever asked for them.
TEST_F(AvatarCacheEntryTest, AFolderThatTakesNoFilesIsReportedOnceAndLoadsStillDeliver) {
  QFile blocker(folder.filePath(S("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  platform::FileWriter::SystemCalls readOnly;
  readOnly.write = [](int, const void*, size_t) -> ssize_t {
    errno = EROFS;
    return -1;
  };
  struct Case {
    const char* name;
    QString folder;
    bool readOnlyDisk;
  };
  const std::vector<Case> cases = {
      {"a folder that cannot be made", blocker.fileName() + S("/avatars"), false},
      {"a read-only file system", folder.filePath(S("read-only/avatars")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvatarURLCache cache(c.folder);
    AvatarFetchFailures failures;
    const auto transport = std::make_shared<test::FakeAvatarTransport>();
    test::LogCapture log;
    std::optional<platform::FileWriter::ScopedSystemCalls> calls;
    if (c.readOnlyDisk) calls.emplace(readOnly);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const QUrl url = *AvatarInfo::avatarURL(S("unkept-%1-%2@example.com").arg(int(c.readOnlyDisk)).arg(i));
      auto delivered = std::make_shared<RecordingClient>();
      const auto load =
          std::make_shared<AvatarURLProtocol>(url, delivered, transport, AvatarEndpoints(), cache, failures);
      load->startLoading();
      ASSERT_EQ(transport->count(), size_t(i) + 1);
      transport->answer(size_t(i), test::picture(16, 16));
      EXPECT_EQ(delivered->data, std::vector<QByteArray>{test::pngBytes(16, 16)});
      EXPECT_EQ(delivered->finishes, 1);
      EXPECT_FALSE(cache.cachedData(url));
    }
    EXPECT_EQ(linesNaming(log, c.folder), 1);
    test::FakeAvatarTransport::dropAllPending();
  }
  EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// The views of a person's picture never open a cache entry on the main
// thread: a pipe there would hold it, a link to a device would fill the
// memory. The entry is dealt with off it, and the view asks the network and
// keeps the initials meanwhile.
class AvatarViewsCacheTest : public AvatarCacheEntryTest {
 protected:
  void SetUp() override {
    AvatarCacheEntryTest::SetUp();
    AvatarURLProtocol::registerTransport(transport, AvatarEndpoints());
  }
  void TearDown() override {
    EXPECT_TRUE(test::pumpMainUntil([] {
      return AvatarURLLoader::shared().queue().operationCount() == 0 &&
             PlaceholderImageQueue::shared().operationCount() == 0;
    }));
    EXPECT_TRUE(test::pumpMainUntilPoolIdle());
    AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
    test::FakeAvatarTransport::dropAllPending();
  }

  std::shared_ptr<test::FakeAvatarTransport> transport = std::make_shared<test::FakeAvatarTransport>();
};

TEST_F(AvatarViewsCacheTest, EntriesAreReadOffTheMainThread) {
  const QString cacheFolder = AvatarURLCache::shared().folder();
  ASSERT_TRUE(cacheFolder.startsWith(test::testHome()));
  ASSERT_TRUE(QDir().mkpath(cacheFolder));
  struct Case {
    const char* name;
    Damage damage;
    bool rowView;  // the avatar image a history row draws, in its widget; else AvatarView
  };
  const std::vector<Case> cases = {
      {"row: named pipe", Damage::pipe, true},
      {"row: link to a picture of the user's", Damage::linkToAPicture, true},
      {"row: link to a device that never ends", Damage::linkToZeros, true},
      {"inspector: named pipe", Damage::pipe, false},
      {"inspector: link to a picture of the user's", Damage::linkToAPicture, false},
  };
  const QByteArray pictureBytes = bytesOf(picture);
  size_t fetches = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString email = S("damaged-%1-%2@example.com").arg(int(c.damage)).arg(int(c.rowView));
    const auto info = person(email, S("DM"));
    const QString entry = AvatarURLCache::shared().entryPath(*info->avatarURL());
    QFile::remove(entry);
    make(c.damage, entry, picture);
    test::LogCapture log;
    AvatarImageView row;
    std::unique_ptr<AvatarView> inspector;
    EXPECT_FALSE(neededRescueFromPipe(entry, [&] {
      if (c.rowView)
        row.setInfo(info);
      else
        inspector = std::make_unique<AvatarView>(info);
    }));
    // The entry was refused, so the picture is asked of both services.
    for (int service = 0; service < 2; ++service) {
      ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() > fetches; }));
      transport->answer(fetches++, test::networkError());
    }
    if (c.rowView) {
      EXPECT_TRUE(test::pumpMainUntil([&] { return row.showsTemplate(); })) << "the initials stay";
    } else {
      EXPECT_EQ(inspector->content(), AvatarView::Content::initials);
    }
    EXPECT_TRUE(test::pumpMainUntil([&] { return !exists(entry); }));
    EXPECT_EQ(linesNaming(log, QFileInfo(entry).fileName()), 1);
    EXPECT_EQ(bytesOf(picture), pictureBytes);
  }
}

}  // namespace
