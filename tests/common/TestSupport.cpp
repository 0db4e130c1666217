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

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vantry::test {

namespace {
QString g_home;

// The state letter of a process of ours from /proc ('Z' for one that has
// ended), with its parent; none once it is gone.
std::optional<std::pair<char, pid_t>> processState(const QString& pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = file.readAll();
  // The name in parentheses may hold spaces: the fields follow its last ')'.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 2 || fields[0].isEmpty()) return std::nullopt;
  return std::make_pair(fields[0][0], pid_t(fields[1].toInt()));
}

// The services the tests started outlive the last test, held by shared
// connections until the process ends; one still importing Pygments would
// write its byte-code cache into the home after it is removed. They end
// first, with whatever they started (gathered before any is killed: the
// orphans of a killed process go to another parent).
void endChildProcesses() {
  std::map<pid_t, pid_t> parents;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = pid_t(entry.toInt(&number));
    if (!number || pid <= 1 || pid == getpid()) continue;  // "self" and the like
    if (const auto state = processState(entry); state && state->first != 'Z')
      parents.emplace(pid, state->second);
  }
  // Bounded: a number reused while /proc was read could make a cycle.
  const auto descends = [&](pid_t pid) {
    auto parent = parents.find(pid);
    for (std::size_t step = 0; parent != parents.end() && step < parents.size(); ++step) {
      if (parent->second == getpid()) return true;
      parent = parents.find(parent->second);
    }
    return false;
  };
  std::vector<pid_t> descendants;
  for (const auto& [pid, parent] : parents) {
    if (descends(pid)) descendants.push_back(pid);
  }
  for (const pid_t pid : descendants) ::kill(pid, SIGKILL);
  QDeadlineTimer deadline(std::chrono::seconds(5));
  for (const pid_t pid : descendants) {
    const QString name = QString::number(pid);
    for (auto state = processState(name); state && state->first != 'Z' && !deadline.hasExpired();
         state = processState(name))
      QThread::msleep(1);
  }
}
}  // namespace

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
  // The services are this build's, whatever the shell names; set here once,
  // before any thread, since setting a variable later can move the
  // environment's table under readers on other threads.
  setenv("VANTRY_SERVICE_DIR", VANTRY_TEST_SERVICE_DIR, 1);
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
  endChildProcesses();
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

::testing::AssertionResult writeExecutable(const QString& path, const QByteArray& body) {
  QProcess writer;
  writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  writer.start(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"), QStringLiteral("cat > \"$1\" && chmod 700 \"$1\""), QStringLiteral("sh"), path});
  if (!writer.waitForStarted()) return ::testing::AssertionFailure() << "sh did not start";
  writer.write(body);
  writer.closeWriteChannel();
  if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
    return ::testing::AssertionFailure() << "could not write " << path.toStdString();
  return ::testing::AssertionSuccess();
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
