#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <thread>

namespace vantry::test {

namespace {
QString g_home;
}

std::unique_ptr<QTemporaryDir> makeTestHome() {
  // The child of a death test runs main again and ends without unwinding:
  // its home goes inside its parent's, which the parent removes.
  const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const QString parentHome = qEnvironmentVariable("HOME");
  const QString folder = deathTestChild && QFileInfo(parentHome).isDir() ? parentHome : QDir::tempPath();
  auto home = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/vantry-test-XXXXXX"));
  if (!home->isValid()) return nullptr;
  const QByteArray root = QFile::encodeName(home->path());
  for (const char* sub : {"config", "cache", "data", "runtime"}) {
    QDir(home->path()).mkpath(QString::fromLatin1(sub));
  }
  setenv("HOME", root.constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  // git reads this home's configuration only, whatever the shell points it
  // at; a run from inside a git hook must not reach the hook's repository.
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", (root + "/.gitconfig").constData(), 1);
  for (const char* name : {"GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT", "GIT_DIR", "GIT_WORK_TREE",
                           "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_COMMON_DIR"}) {
    unsetenv(name);
  }
  setenv("GIT_AUTHOR_NAME", "Test Author", 1);
  setenv("GIT_AUTHOR_EMAIL", "author@example.com", 1);
  setenv("GIT_COMMITTER_NAME", "Test Committer", 1);
  setenv("GIT_COMMITTER_EMAIL", "committer@example.com", 1);
  // Texts, dates and fonts come out the same on every machine: the fonts are
  // the tests' own fontconfig's, which names only the DejaVu fonts.
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("FONTCONFIG_FILE", VANTRY_TEST_FONTCONFIG_FILE, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The desktop's own message bus stays out of reach: its appearance
  // setting and its file manager are the machine's, not the test's.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/no-session-bus").constData(), 1);
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  QFile::setPermissions(home->path(), ownerOnly);
  QFile::setPermissions(home->path() + QStringLiteral("/runtime"), ownerOnly);
  g_home = home->path();
  return home;
}

namespace {

// Between two tests the main thread does what a turn of the event loop
// would: what the test let go with deleteLater is deleted, so that a test
// run after others finds none of their windows, and the events still posted
// are delivered. A pass over every event also puts Qt's point of insertion
// back at the front of the queue, which a pass over one type of event (the
// deletions here, QTest's waits) leaves behind; until then an event of
// normal priority posted later could be queued behind one of low priority.
class BetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
  }
};

}  // namespace

int runAllTests() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new BetweenTests);
  const int result = RUN_ALL_TESTS();
  while (!QThreadPool::globalInstance()->waitForDone(10)) QCoreApplication::processEvents();
  return result;
}

QString testHome() { return g_home; }

QByteArray iconvBytes(const QString& text, const char* to) {
  QProcess process;
  process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                          QString::fromLatin1(to)});
  EXPECT_TRUE(process.waitForStarted());
  process.write(text.toUtf8());
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.exitCode(), 0) << to;
  return process.readAllStandardOutput();
}

QByteArray bytes(std::initializer_list<unsigned char> list) {
  QByteArray result;
  for (unsigned char c : list) result.append(char(c));
  return result;
}

bool pumpMainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    QThread::usleep(200);
  }
  return true;
}

bool pumpMainUntilPoolIdle(std::chrono::milliseconds timeout) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pumpMainUntil([pool] { return pool->activeThreadCount() == 0; }, timeout)) return false;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return true;
}

bool pumpMainPastTimer(std::chrono::milliseconds interval) {
  QTimer control;
  control.setSingleShot(true);
  control.setTimerType(Qt::PreciseTimer);
  bool fired = false;
  QObject::connect(&control, &QTimer::timeout, [&fired] { fired = true; });
  control.start(interval);
  return pumpMainUntil([&fired] { return fired; }, interval + std::chrono::seconds(30));
}

void pumpMainFor(std::chrono::milliseconds duration) {
  QDeadlineTimer deadline(duration);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::usleep(200);
  }
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::usleep(500);
  }
  return true;
}

bool returnsWithoutMainLoop(const std::function<void()>& call, std::chrono::milliseconds timeout) {
  std::promise<void> finished;
  std::future<void> returned = finished.get_future();
  std::thread caller([&] {
    try {
      call();
      finished.set_value();
    } catch (...) {
      finished.set_exception(std::current_exception());
    }
  });
  const auto isReady = [&] {
    return returned.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  const bool withoutMainLoop = returned.wait_for(timeout) == std::future_status::ready;
  if (!withoutMainLoop) pumpMainUntil(isReady, std::chrono::seconds(30));
  caller.join();
  returned.get();
  return withoutMainLoop;
}

}  // namespace vantry::test
