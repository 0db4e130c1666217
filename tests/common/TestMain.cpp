#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantry::test {
void setTestHome(const QString& home);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  // Before anything reads the environment: each test process gets its own
  // home, so tests run in parallel without sharing settings or git config.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantry-test-XXXXXX"));
  if (!home.isValid()) return 2;
  const QByteArray root = QFile::encodeName(home.path());
  for (const char* sub : {"config", "cache", "data", "runtime"}) {
    QDir(home.path()).mkpath(QString::fromLatin1(sub));
  }
  setenv("HOME", root.constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_AUTHOR_NAME", "Test Author", 1);
  setenv("GIT_AUTHOR_EMAIL", "author@example.com", 1);
  setenv("GIT_COMMITTER_NAME", "Test Committer", 1);
  setenv("GIT_COMMITTER_EMAIL", "committer@example.com", 1);
  QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
  vantry::test::setTestHome(home.path());

  QCoreApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  // Background work still in flight may be waiting for the main thread;
  // keep serving it until the pool is idle, or the application's
  // destructor would wait for the pool forever.
  while (!QThreadPool::globalInstance()->waitForDone(10)) QCoreApplication::processEvents();
  return result;
}
