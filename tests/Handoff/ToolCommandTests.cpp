#include "cli/MergeToolState.h"
#include "cli/Subcommands.h"
#include "handoff/HandoffRequest.h"
#include "handoff/PrivateFolder.h"
#include "handoff/UniversalLink.h"
#include "tests/Handoff/HandoffTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

class ToolCommand : public ::testing::Test {
 protected:
  // The root is made canonical because the tool's answers are compared with these paths as text.
  // The nested folder allows a run from deep inside the repository.
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    m_root = QFileInfo(m_folder.path()).canonicalFilePath();
    m_repository = makeRepository(m_sandbox, m_root);
    QDir().mkpath(m_repository + QStringLiteral("/lib/deep"));
  }

  // Reads the record afresh on each call, so it has to be called after the run and before the
  // receiver is stopped. Keep the result in a variable when several checks should look at the same
  // state.
  std::vector<HandoffRequest> requests() {
    std::vector<HandoffRequest> result;
    for (const QByteArray& line : m_sandbox.receivedRequests())
      result.push_back(*HandoffRequest::decode(line));
    return result;
  }

  QTemporaryDir m_folder;
  QString m_root;
  HandoffSandbox m_sandbox;
  QString m_repository;
};

TEST_F(ToolCommand, OpenHandsOverTheRepositoryRoot) {
  QFile::link(m_repository + QStringLiteral("/lib"), m_root + QStringLiteral("/link"));
  // Three ways to name one repository: no argument from a nested folder, a relative path, and a
  // link followed from outside. In each of them the document sent must be the repository root and
  // not the folder named.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{}, m_repository + QStringLiteral("/lib/deep")},
      {{QStringLiteral("lib/deep")}, m_repository},
      {{QStringLiteral("open"), m_root + QStringLiteral("/link")}, m_root},
  };
  for (const auto& [arguments, folder] : cases) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const ProcessResult result = m_sandbox.runTool(arguments, folder);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput.constData();
    const auto received = requests();
    // Stops the test here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(received.size(), 2u) << "a launch, then the document";
    EXPECT_TRUE(received[0].documents.isEmpty());
    EXPECT_EQ(received[1].documents, QStringList{m_repository});
    // The notice is expected twice in one run, with the receiver's full path, which shows that
    // VANTRY_HOME decided which program was used.
    EXPECT_EQ(QString::fromUtf8(result.output)
                  .count(QStringLiteral("Using 'VANTRY_HOME' environment variable: ") +
                         QStringLiteral(VANTRY_RECEIVER_PATH) + QLatin1Char('\n')),
              2);
    m_sandbox.stopReceiver();
  }
}

// The token a launcher gave the tool goes with each request, so that the
// window it asks for comes to the front; without one, none is sent.
TEST_F(ToolCommand, TheLaunchersActivationTokenGoesWithTheRequest) {
  for (const QString& token : {QStringLiteral("launcher-token-1"), QString()}) {
    SCOPED_TRACE(token.toStdString());
    // An absent variable and an empty one are different things to a child process; the case
    // without a token is the absent one.
    if (token.isEmpty())
      m_sandbox.environment().remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    else
      m_sandbox.environment().insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
    const ProcessResult result = m_sandbox.runTool({QStringLiteral("open")}, m_repository);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput.constData();
    const auto received = requests();
    ASSERT_EQ(received.size(), 2u);
    // Both the launch and the request after it must carry the token. In the second pass the token
    // is a null string, which compares equal to an empty one.
    for (const HandoffRequest& request : received) EXPECT_EQ(request.activationToken, token);
    m_sandbox.stopReceiver();
  }
}

TEST_F(ToolCommand, OpenOutsideARepositoryFails) {
  // This folder lies beside the repository, so a search upwards from it does not pass the
  // repository's root.
  const QString outside = m_root + QStringLiteral("/outside");
  QDir().mkpath(outside);
  const ProcessResult result = m_sandbox.runTool({}, outside);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(QString::fromUtf8(result.errorOutput),
            QStringLiteral("Error: No repository found at: ") + outside + QLatin1Char('\n'));
}

// Every message names what the user typed, as the help names it, and a
// line that names nothing to open never starts the application.
TEST_F(ToolCommand, MessagesNameWhatWasTyped) {
  // A text without a line feed at its end is completed with the general usage hint; one that ends
  // in a line feed is compared as it stands.
  struct Case {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* errorOutput;
  };
  const char* const usage = "\nRun 'vantry --help' for usage.\n";
  // The two exit codes differ on purpose in what they cover: 64 goes with a command line that
  // cannot be understood, 1 with a valid command whose folder is missing. That is why a lone
  // "lib/none" gives 64, while open with "~/none" gives 1. No shell expands the tilde here, so the
  // tool receives it literally and has to show it unchanged.
  const std::vector<Case> cases = {
      {"a mistyped subcommand", {QStringLiteral("bogus")}, 64, "Error: bogus: no such file or folder"},
      {"a mistyped subcommand with arguments",
       {QStringLiteral("comapre"), QStringLiteral("a.txt"), QStringLiteral("b.txt")},
       64,
       "Error: comapre: no such file or folder"},
      {"a missing folder", {QStringLiteral("lib/none")}, 64, "Error: lib/none: no such file or folder"},
      {"open of a missing folder",
       {QStringLiteral("open"), QStringLiteral("~/none")},
       1,
       "Error: ~/none: no such file or folder\n"},
      {"diff in a missing repository",
       {QStringLiteral("diff"), QStringLiteral("-r"), QStringLiteral("../none"), QStringLiteral("main")},
       1,
       "Error: ../none: no such file or folder\n"},
      {"diff without a revision",
       {QStringLiteral("diff")},
       64,
       "Error: COMMIT-A is required\nRun 'vantry diff --help' for usage.\n"},
      {"diff --repo without its value",
       {QStringLiteral("diff"), QStringLiteral("main"), QStringLiteral("--repo")},
       64,
       "Error: --repo: 1 required DIR missing\nRun 'vantry diff --help' for usage.\n"},
      {"compare without files",
       {QStringLiteral("compare")},
       64,
       "Error: FILE is required\nRun 'vantry compare --help' for usage.\n"},
      {"merge without a file",
       {QStringLiteral("merge")},
       64,
       "Error: FILE is required\nRun 'vantry merge --help' for usage.\n"},
      {"a folder and more",
       {QStringLiteral("lib"), QStringLiteral("extra")},
       64,
       "Error: The following argument was not expected: extra\nRun 'vantry open --help' for usage.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = m_sandbox.runTool(c.arguments, m_repository);
    EXPECT_EQ(result.exitCode, c.exitCode);
    QByteArray expected(c.errorOutput);
    // For example, the text for "bogus" has no line feed, so the hint is added and the whole
    // output is two lines.
    if (!expected.endsWith('\n')) expected += usage;
    EXPECT_EQ(result.errorOutput.toStdString(), expected.toStdString());
    // This also makes stopping the receiver unnecessary in this loop, because none may have been
    // started.
    EXPECT_TRUE(requests().empty()) << "the application was started";
  }

  const ProcessResult help =
      m_sandbox.runTool({QStringLiteral("diff"), QStringLiteral("--help")}, m_repository);
  EXPECT_EQ(help.exitCode, 0);
  // Only these pieces are looked for, so the rest of the help text can change without breaking the
  // test.
  for (const char* shown :
       {"Usage: vantry diff [OPTIONS] COMMIT-A [COMMIT-B] [PATH...]", "COMMIT-A REQUIRED", "-r,--repo DIR"}) {
    EXPECT_TRUE(help.output.contains(shown)) << shown << "\n" << help.output.constData();
  }
}

TEST_F(ToolCommand, CompareAndDiffHandOverPathsAndLinks) {
  // The second file does not exist. Compare still sends it as an absolute path, built from the
  // working directory, and leaves it to the application to deal with it.
  ProcessResult result = m_sandbox.runTool(
      {QStringLiteral("compare"), QStringLiteral("a.txt"), QStringLiteral("missing file")}, m_repository);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[1].documents, (QStringList{m_repository + QStringLiteral("/a.txt"),
                                                  m_repository + QStringLiteral("/missing file")}));

  QDir().mkpath(m_root + QStringLiteral("/other"));
  result = m_sandbox.runTool({QStringLiteral("diff"), QStringLiteral("-r"), QStringLiteral("../other"),
                              QStringLiteral("HEAD~1"), QStringLiteral("HEAD"), QStringLiteral("src/x.c")},
                             m_repository);
  EXPECT_EQ(result.exitCode, 0);
  // The receiver was not stopped, so this run's two requests follow the first two, and the link is
  // at index 3. The next run makes six, with its link at index 5.
  ASSERT_EQ(requests().size(), 4u);
  ASSERT_TRUE(requests()[3].url.has_value());
  // The link is taken apart again with the counterpart of the code that builds it, so the test
  // does not depend on how the parts are encoded. Of the three arguments after the options, two
  // became revisions and the third a path.
  const auto link = diffLinkComponents(*requests()[3].url);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->repository.toLocalFile(), m_root + QStringLiteral("/other"));
  EXPECT_EQ(link->revspecA, QStringLiteral("HEAD~1"));
  EXPECT_EQ(link->revspecB, QStringLiteral("HEAD"));
  EXPECT_EQ(link->paths, QStringList{QStringLiteral("src/x.c")});
  EXPECT_FALSE(link->separated);

  // The same word stands on both sides of the double dash. Only the position tells them apart: the
  // one before it is a revision, the one after it a path, and the link has to keep that
  // distinction.
  result = m_sandbox.runTool(
      {QStringLiteral("diff"), QStringLiteral("HEAD"), QStringLiteral("--"), QStringLiteral("HEAD")},
      m_repository);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(requests().size(), 6u);
  const auto separated = diffLinkComponents(requests()[5].url.value_or(QUrl()));
  ASSERT_TRUE(separated.has_value());
  EXPECT_EQ(separated->revspecA, QStringLiteral("HEAD"));
  EXPECT_FALSE(separated->revspecB);
  EXPECT_EQ(separated->paths, QStringList{QStringLiteral("HEAD")});
  EXPECT_TRUE(separated->separated);

  // The receiver is stopped first, so that no running application can take the request, and the
  // new setting names a program that does not exist. The tool must then report the failure.
  m_sandbox.stopReceiver();
  m_sandbox.environment().insert(QStringLiteral("VANTRY_HOME"), m_root + QStringLiteral("/none"));
  result = m_sandbox.runTool({QStringLiteral("compare"), QStringLiteral("a.txt")}, m_repository);
  EXPECT_EQ(result.exitCode, 1) << "a failed hand-off is reported";
  EXPECT_TRUE(result.errorOutput.startsWith("Error: "));
}

TEST_F(ToolCommand, WhatTheApplicationCannotOpenFailsTheTool) {
  // Makes the receiver answer that it could not open what it was sent, so the failure comes back
  // from the application and not from the tool's own checks.
  m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"),
                                 QStringLiteral("unopenable"));
  struct Case {
    const char* name;
    QStringList arguments;
  };
  const std::vector<Case> cases = {
      {"compare", {QStringLiteral("compare"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
      {"open", {QStringLiteral("open")}},
      {"diff", {QStringLiteral("diff"), QStringLiteral("HEAD~1"), QStringLiteral("HEAD")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = m_sandbox.runTool(c.arguments, m_repository);
    EXPECT_EQ(result.exitCode, 1);
    const QString error = QString::fromUtf8(result.errorOutput);
    // Only the start and the end of the message are compared, as the document named between the
    // curly quotes differs from case to case.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error: The document \u201C"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("\u201D could not be opened.\n"))) << error.toStdString();
    const auto received = requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].awaitsOutcome) << "bringing the application up has no outcome";
    // The tool can only report this failure because it waits for an answer to the second request.
    EXPECT_TRUE(received[1].awaitsOutcome);
    m_sandbox.stopReceiver();
  }
}

TEST_F(ToolCommand, FindsTheApplicationBesideItself) {
  const QString bin = m_root + QStringLiteral("/bin");
  QDir().mkpath(bin);
  // The two copies differ only in the case of one letter, so this needs a file system that tells
  // them apart.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTRY_TOOL_PATH), bin + QStringLiteral("/vantry")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTRY_RECEIVER_PATH), bin + QStringLiteral("/Vantry")));
  QFile::setPermissions(bin + QStringLiteral("/vantry"), QFile::ReadOwner | QFile::ExeOwner);
  QFile::setPermissions(bin + QStringLiteral("/Vantry"), QFile::ReadOwner | QFile::ExeOwner);
  // With this variable set, the tool would take the application from there, and the copy beside it
  // would not be tested.
  m_sandbox.environment().remove(QStringLiteral("VANTRY_HOME"));
  m_sandbox.environment().insert(QStringLiteral("VANTRY_VERBOSE"), QStringLiteral("1"));
  // Started by its own path, because the search begins at the folder of the running program.
  // Success and two recorded requests mean that the neighbouring copy was found and run.
  const ProcessResult result =
      runProcess(bin + QStringLiteral("/vantry"), {}, m_repository, m_sandbox.environment());
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput.constData();
  EXPECT_TRUE(result.output.contains("resolvedPath: " + QFile::encodeName(bin) + "/vantry\n"));
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(ToolCommand, VerboseDifftoolLines) {
  m_sandbox.environment().insert(QStringLiteral("VANTRY_VERBOSE"), QStringLiteral("yes"));
  const ProcessResult result =
      m_sandbox.runTool({QStringLiteral("_difftool"), QStringLiteral("--local"), QStringLiteral("/dev/null"),
                         QStringLiteral("--remote"), QStringLiteral("a.txt"), QStringLiteral("--merged"),
                         QStringLiteral("a.txt")},
                        m_repository);
  ASSERT_EQ(result.exitCode, 0) << result.errorOutput.constData();
  // Only the first word of each line is kept, so the test fixes the order of the steps but not the
  // paths and ids that change from run to run.
  QStringList prefixes;
  for (const QString& line : QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    prefixes.append(line.section(QLatin1Char(' '), 0, 0));
  }
  // Lines that begin with these four words are left out of the comparison. Case matters in what
  // remains: "writing" and "Writing" are two separate steps.
  prefixes.removeAll(QStringLiteral("Using"));
  prefixes.removeAll(QStringLiteral("Process"));
  prefixes.removeAll(QStringLiteral("Command"));
  prefixes.removeAll(QStringLiteral("Result"));
  EXPECT_EQ(prefixes,
            (QStringList{QStringLiteral("local:"), QStringLiteral("remote:"), QStringLiteral("merged:"),
                         QStringLiteral("options:"), QStringLiteral("running"), QStringLiteral("creating"),
                         QStringLiteral("writing"), QStringLiteral("Writing"), QStringLiteral("calling"),
                         QStringLiteral("open")}));

  // The variable is still set, but to an empty value, and that must count as not verbose.
  m_sandbox.environment().insert(QStringLiteral("VANTRY_VERBOSE"), QString());
  const ProcessResult quiet =
      m_sandbox.runTool({QStringLiteral("_difftool"), QStringLiteral("--local"), QStringLiteral("/dev/null"),
                         QStringLiteral("--remote"), QStringLiteral("a.txt"), QStringLiteral("--merged"),
                         QStringLiteral("a.txt")},
                        m_repository);
  EXPECT_EQ(quiet.exitCode, 0);
  // This line is not part of the verbose output: it appears in a quiet run too, and comes first
  // there.
  EXPECT_TRUE(quiet.output.startsWith("Writing to: ")) << quiet.output.constData();
}

TEST_F(ToolCommand, MergeSessionWithoutOutcomeEndsUnresolvedWhenTheWaitRunsOut) {
  // The receiver's settings go in through a home of its own: this process's
  // environment is left alone while its threads may read it.
  const QString receiver = m_root + QStringLiteral("/receiver");
  // The script sets the two variables for the receiver alone and then replaces itself with it,
  // handing on its arguments. Both paths are filled in by one call, so a percent sign in the first
  // is not taken for a placeholder.
  ASSERT_TRUE(writeExecutable(receiver, QStringLiteral("#!/bin/sh\nVANTRY_TEST_RECEIVER_OUTCOME=none "
                                                       "VANTRY_TEST_RECEIVER_LOG='%1' exec '%2' \"$@\"\n")
                                            .arg(m_sandbox.logPath(), QStringLiteral(VANTRY_RECEIVER_PATH))
                                            .toUtf8()));
  // The receiver takes the request but never gives an outcome, so the call returns after about 300
  // milliseconds with the status for an unresolved merge instead of waiting on.
  EXPECT_EQ(Subcommands::startMergeSession(m_repository + QStringLiteral("/a.txt"), receiver,
                                           std::chrono::milliseconds(300)),
            Subcommands::kNotResolvedStatus);
  // The state is shared by the whole process, so the watcher is cleared here and does not carry
  // over into a later test.
  MergeToolState::shared().setWatcher(nullptr);
  ASSERT_EQ(requests().size(), 2u);
  // The slash after the folder's path makes this a true containment check: a neighbour whose name
  // merely starts the same way would not match.
  EXPECT_TRUE(requests()[1].documents.first().startsWith(PrivateFolder::path() + QLatin1Char('/')));
}

}  // namespace
