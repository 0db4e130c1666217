/*
 * Runs the real application and tool as offscreen processes and checks what passes between them
 * over the hand-off socket. The first test plays the running application itself, with a listener
 * in this process, and examines the requests that later starts send. The others start the
 * application as a child, wait until it accepts connections, and give it work through the tool, a
 * second start or a direct request. The checks read exit codes, error texts and whether the
 * application is still running.
 */
#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/HandoffListener.h"
#include "handoff/UniversalLink.h"
#include "tests/App/AppTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantry;

namespace {

// An upper limit only: each wait ends as soon as its condition holds.
constexpr int kTimeoutMs = 30000;

QProcessEnvironment applicationEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("VANTRY_HOME"), QStringLiteral(VANTRY_APP_PATH));
  return environment;
}

// Waits for `process` while this thread's event loop runs, so that a
// listener of the test itself can answer it.
bool finishes(QProcess& process) {
  return test::pumpMainUntil([&] { return process.state() == QProcess::NotRunning; },
                             std::chrono::milliseconds(kTimeoutMs));
}

// The application, started offscreen, ended with the test.
class RunningApplication {
 public:
  explicit RunningApplication(const QStringList& arguments = {}) {
    m_process.setProcessEnvironment(applicationEnvironment());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VANTRY_APP_PATH), arguments);
  }
  ~RunningApplication() {
    // Asks the application to end, kills it after five seconds without success, and waits once
    // more, so that it no longer listens when the next test starts its own.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished();
  }
  QProcess& process() { return m_process; }

 private:
  QProcess m_process;
};

}  // namespace

TEST(SingleInstance, ASecondStartPassesItsArgumentsAndEnds) {
  QTemporaryDir folder;
  std::vector<HandoffRequest> received;
  HandoffListener listener([&](const HandoffRequest& request) {
    received.push_back(request);
    return HandoffReply{};
  });
  listener.listen();

  QProcess second;
  second.setProcessEnvironment(applicationEnvironment());
  // The relative a.txt must arrive as a path in this folder, so the second process has to resolve
  // it before sending; the absolute path must arrive unchanged.
  second.setWorkingDirectory(folder.path());
  second.start(QStringLiteral(VANTRY_APP_PATH),
               {QStringLiteral("a.txt"), QStringLiteral("/elsewhere/b.txt")});
  ASSERT_TRUE(finishes(second));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
  ASSERT_EQ(received.size(), 1u);
  const QString canonical = QFileInfo(folder.path()).absoluteFilePath();
  EXPECT_EQ(received.front().documents,
            (QStringList{canonical + QStringLiteral("/a.txt"), QStringLiteral("/elsewhere/b.txt")}));
  EXPECT_FALSE(received.front().url);
  EXPECT_FALSE(received.front().reopen);

  // Started again with nothing to open, it asks for the windows back.
  second.start(QStringLiteral(VANTRY_APP_PATH), {});
  ASSERT_TRUE(finishes(second));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_TRUE(received.back().documents.isEmpty());
  EXPECT_TRUE(received.back().reopen);
}

TEST(ApplicationEndToEnd, ToolAndSecondStartReachTheRunningApplication) {
  QTemporaryDir folder;
  for (const char* name : {"left.txt", "right.txt"}) {
    QFile file(folder.path() + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo\n");
  }
  RunningApplication application;
  // A tool started before the socket accepts connections would not find this application.
  ASSERT_TRUE(app::test::applicationIsListening(kTimeoutMs));

  QProcess tool;
  tool.setProcessEnvironment(applicationEnvironment());
  tool.setWorkingDirectory(folder.path());
  tool.start(QStringLiteral(VANTRY_TOOL_PATH),
             {QStringLiteral("compare"), QStringLiteral("left.txt"), QStringLiteral("right.txt")});
  // A blocking wait will do here, since the answer comes from another process and not from a
  // listener on this thread.
  ASSERT_TRUE(tool.waitForFinished(kTimeoutMs));
  // The tool's status is the application's answer.
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

  QProcess second;
  second.setProcessEnvironment(applicationEnvironment());
  second.start(QStringLiteral(VANTRY_APP_PATH), {folder.path() + QStringLiteral("/left.txt")});
  ASSERT_TRUE(second.waitForFinished(kTimeoutMs));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

  EXPECT_EQ(application.process().state(), QProcess::Running) << "one process serves every start";
}

TEST(ApplicationEndToEnd, WhatCannotBeOpenedIsReportedToTheTool) {
  RunningApplication application;
  ASSERT_TRUE(app::test::applicationIsListening(kTimeoutMs));
  // Only the last part of the path, a.txt, appears in the message expected below.
  HandoffRequest request{{}, universalLinkComponents(QStringLiteral("unknown"), QStringLiteral("/r/a.txt"))};
  request.awaitsOutcome = true;
  QString error;
  try {
    HandoffConnection::send(std::nullopt, request);
  } catch (const HandoffError& e) {
    error = e.description();
  }
  // If send does not throw, the text stays empty and this check fails. Only the beginning is
  // compared, so a reason may follow.
  EXPECT_TRUE(error.startsWith(QStringLiteral("The document \u201Ca.txt\u201D could not be opened.")))
      << error.toStdString();

  EXPECT_NO_THROW(HandoffConnection::send(std::nullopt, HandoffRequest{}))
      << "the application, showing the failure, still answers";
  EXPECT_EQ(application.process().state(), QProcess::Running);
}

// A repository the application refuses to open is told to the tool at once,
// with the reason, while the alert that tells the user waits for them: the
// tool never waits on the alert.
TEST(ApplicationEndToEnd, ARefusedRepositoryReturnsTheToolWithTheReason) {
  QTemporaryDir repo;
  ASSERT_EQ(
      QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), repo.path()}),
      0);
  const QString shallow = repo.filePath(QStringLiteral(".git/shallow"));
  // Opening a pipe to read blocks until someone writes to it, and nobody does here. The
  // application must therefore notice the kind of file before reading it, or the tool would get no
  // answer.
  ASSERT_EQ(::mkfifo(QFile::encodeName(shallow).constData(), 0600), 0);
  RunningApplication application;
  ASSERT_TRUE(app::test::applicationIsListening(kTimeoutMs));

  QProcess tool;
  tool.setProcessEnvironment(applicationEnvironment());
  tool.start(QStringLiteral(VANTRY_TOOL_PATH), {QStringLiteral("open"), repo.path()});
  ASSERT_TRUE(tool.waitForFinished(kTimeoutMs)) << "the tool waited on the alert";
  EXPECT_NE(tool.exitCode(), 0);
  const QString said = QString::fromUtf8(tool.readAllStandardError());
  EXPECT_TRUE(said.contains(QStringLiteral("'%1' is a named pipe").arg(shallow))) << said.toStdString();
  EXPECT_EQ(application.process().state(), QProcess::Running);
}
