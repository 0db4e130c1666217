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
    // A repository of its own each time, also for a test that sets up
    // again for each of its cases.
    root = QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/my r\u00E9po");
    if (++m_setUps > 1) root += QStringLiteral(" %1").arg(m_setUps);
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

  // Without `exitCode` a step that git refuses fails the test with git's
  // message, so that a set-up gone wrong is not taken for the behaviour under
  // test; with it the caller judges the status (-1: git did not run to its end).
  QString git(const QStringList& arguments, int* exitCode = nullptr) const {
    QProcess process;
    process.setWorkingDirectory(root);
    process.setProcessEnvironment(gitEnvironment);
    process.start(QStringLiteral("git"), arguments);
    const bool finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    const int status = finished ? process.exitCode() : -1;
    const QByteArray output = process.readAllStandardOutput();
    if (exitCode) {
      *exitCode = status;
    } else if (status != 0) {
      // Some refusals (a merge's conflicts) are told on the standard output.
      ADD_FAILURE() << "git " << arguments.join(QLatin1Char(' ')).toStdString() << " ended with " << status
                    << ": "
                    << (finished ? (process.readAllStandardError() + output).toStdString()
                                 : process.errorString().toStdString());
    }
    return QString::fromUtf8(output).trimmed();
  }
  // Merges `branch`, which is to stop at its conflicts.
  void mergeWithConflicts(const QString& branch) const {
    int status = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), branch}, &status);
    EXPECT_EQ(status, 1) << "the merge of " << branch.toStdString() << " was to stop at its conflicts";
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
  int m_setUps = 0;
  QString root;
  // What git runs with: a test changes it here rather than in this
  // process's environment, which other threads read.
  QProcessEnvironment gitEnvironment = QProcessEnvironment::systemEnvironment();
};

}  // namespace vantry::test
