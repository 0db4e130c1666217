#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace vantry::test {

// A git repository in a temporary folder, driven by the git command. The
// folder's name has a space and non-ASCII letters, as users' folders do.
class GitRepositoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    root = QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/my r\u00E9po");
    ASSERT_TRUE(QDir().mkpath(root));
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  }

  // Background work of the repositories opened here asks the main thread
  // for answers; it must be done before the next test paints, which waits
  // for the same pool.
  void TearDown() override {
    pumpMainUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                  std::chrono::seconds(10));
  }

  QString git(const QStringList& arguments, int* exitCode = nullptr) const {
    QProcess process;
    process.setWorkingDirectory(root);
    process.setProcessEnvironment(gitEnvironment);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(30000);
    if (exitCode) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  void write(const QString& name, const QByteArray& bytes) const {
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QByteArray contents(const QString& name) const {
    QFile file(root + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString commitAll(const QString& message = QStringLiteral("c")) const {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
  }
  QString path(const QString& name) const { return root + QLatin1Char('/') + name; }

  QTemporaryDir m_folder;
  QString root;
  // What git runs with: a test changes it here rather than in this
  // process's environment, which other threads read.
  QProcessEnvironment gitEnvironment = QProcessEnvironment::systemEnvironment();
};

}  // namespace vantry::test
