/*
 * Checks how Process runs child programs: quoting the credential helper, collecting output,
 * feeding input, timing out and logging. Many cases run a small script through shell(), so the
 * test decides the output and exit status; others run real git or the built gantrel. The three
 * flags of runCapturingOutput are, in order, ignoring the exit status, including error output and
 * logging, and failures arrive as ProcessError. The log is shared by the whole process, so the
 * logging test first lets background work finish.
 */
#include "GitCore/git/GPGBinaryManager.h"
#include "GitCore/git/GitBinaryManager.h"
#include "GitCore/git/Process.h"
#include "GitCore/git/ProcessError.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

using namespace vantry;

namespace {

using vantry::test::S;

// The script travels as one argument, so only sh itself interprets its quotes and dollar signs.
Process shell(const QString& script) {
  Process process;
  process.executablePath = S("/bin/sh");
  process.arguments = {S("-c"), script};
  return process;
}

TEST(GitProcessTests, HelperCommandIsQuotedForTheShell) {
  struct Case {
    const char* path;
    const char* quoted;
  };
  // The first slash stays outside the quotes because git runs a helper value as a path only when
  // it starts like an absolute one; otherwise it puts "git credential-" in front. Inside single
  // quotes $HOME, backticks and semicolons are plain text. A single quote must close the string,
  // appear escaped and open it again, so it's becomes it'\''s.
  const std::vector<Case> cases = {
      {"/usr/libexec/vantry/gantrel", "/'usr/libexec/vantry/gantrel'"},
      {"/Apps/My Tools/gantrel", "/'Apps/My Tools/gantrel'"},
      {"/a\\ b/\"c\"/gantrel", "/'a\\ b/\"c\"/gantrel'"},
      {"/it's/$HOME/`x`;y/gantrel", "/'it'\\''s/$HOME/`x`;y/gantrel'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Process::quotedHelperCommand(S(c.path)), S(c.quoted));
  }
  // Without a helper there are no arguments at all. With one, the empty credential.helper comes
  // first, which makes git forget the helpers configured before it.
  EXPECT_EQ(Process::credentialArguments(std::nullopt), QStringList());
  EXPECT_EQ(Process::credentialArguments(S("/x/gantrel")),
            QStringList({S("-c"), S("credential.helper="), S("-c"), S("credential.helper=/'x/gantrel'")}));
}

TEST(GitProcessTests, GitRunsTheHelperAtAnAwkwardPath) {
  QTemporaryDir folder;
  const QString helperFolder = folder.filePath(S("it's a $dir"));
  ASSERT_TRUE(QDir().mkpath(helperFolder));
  const QString log = folder.filePath(S("calls"));
  ASSERT_TRUE(test::writeExecutable(helperFolder + S("/gantrel"),
                                    S("#!/bin/sh\necho \"$1\" >> '%1'\ncat >/dev/null\n").arg(log).toUtf8()));
  test::GitRepo repo;

  // The variable is there from the start of the run: changing its value,
  // unlike adding or removing it, leaves the environment's table in place
  // for readers on other threads.
  const QByteArray services = qgetenv("VANTRY_SERVICE_DIR");
  qputenv("VANTRY_SERVICE_DIR", helperFolder.toUtf8());
  std::optional<Process> process = Process::gitProcess({S("credential"), S("fill")}, repo.url());
  // Restored before the first assertion, since a failing ASSERT returns at once and would leave
  // the changed value to later tests.
  qputenv("VANTRY_SERVICE_DIR", services);
  ASSERT_TRUE(process.has_value());
  // The first four arguments are the two -c pairs, which git accepts only ahead of the subcommand.
  EXPECT_EQ(process->arguments.mid(0, 4), Process::credentialArguments(helperFolder + S("/gantrel")));
  EXPECT_EQ(process->arguments.mid(4), QStringList({S("credential"), S("fill")}));
  QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
  // The helper supplies no credentials, so git would turn to asking the user; these settings make
  // it give up instead of waiting.
  environment << S("GIT_TERMINAL_PROMPT=0") << S("GIT_ASKPASS=") << S("SSH_ASKPASS=");
  process->environment = environment;
  // The exit status is ignored because fill fails when nobody supplies a password. What counts is
  // the call the helper recorded.
  process->runCapturingOutput(true, true, false, [](int fd) {
    const QByteArray request("protocol=https\nhost=example.com\n\n");
    ASSERT_EQ(::write(fd, request.constData(), size_t(request.size())), request.size());
  });
  QFile calls(log);
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  // An exact match: the helper ran once, with "get", and was sent neither "store" nor "erase".
  EXPECT_EQ(calls.readAll(), QByteArray("get\n"));
}

TEST(GitProcessTests, OutputExitStatusAndErrors) {
  struct Case {
    const char* name;
    const char* script;
    bool ignoringExitStatus;
    bool includingErrorOutput;
    std::optional<const char*> output;       // none: a ProcessError
    std::optional<const char*> errorOutput;  // of the ProcessError
  };
  // A failed run reports its error text, or its standard output when there is none: "out" in the
  // first row, "err" in the second. Undecodable output gives an empty string, not an error. The
  // megabyte exceeds what a pipe holds, so a runner reading standard output to its end before the
  // errors would block forever: the child could not get as far as printing "done".
  const std::vector<Case> cases = {
      {"status 1, standard output only", "printf out; exit 1", false, false, std::nullopt, "out"},
      {"status 1 with error text", "printf out; printf err >&2; exit 1", false, false, std::nullopt, "err"},
      {"status 1 ignored, error output included", "printf out; printf err >&2; exit 1", true, true, "outerr",
       std::nullopt},
      {"status 1 ignored, error output left out", "printf out; printf err >&2; exit 1", true, false, "out",
       std::nullopt},
      {"nothing printed", "exit 0", false, false, "", std::nullopt},
      {"output that is not UTF-8", "printf '\\377\\376x'", false, true, "", std::nullopt},
      {"a megabyte of errors before the output closes",
       "head -c 1048576 /dev/zero | tr '\\0' e >&2; printf done", false, false, "done", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Process process = shell(S(c.script));
    if (c.output) {
      EXPECT_EQ(process.runCapturingOutput(c.ignoringExitStatus, c.includingErrorOutput, false),
                S(*c.output));
      continue;
    }
    try {
      process.runCapturingOutput(c.ignoringExitStatus, c.includingErrorOutput, false);
      ADD_FAILURE() << "no error";
    } catch (const ProcessError& error) {
      EXPECT_EQ(error.errorMessage(), S("Git responded with an error message:"));
      // Rows without an output all give an errorOutput, so the dereference is valid.
      EXPECT_EQ(error.errorOutput(), S(*c.errorOutput));
      EXPECT_EQ(error.domain(), S("ProcessErrorDomain"));
      EXPECT_EQ(error.code(), 0);
      EXPECT_EQ(error.remoteName(), std::nullopt);
    }
  }
}

TEST(GitProcessTests, InputWriterAndStartFailures) {
  // cat ends only when its input closes, so getting "fed" back also shows that the descriptor is
  // closed once the writer returns.
  const Process cat = shell(S("cat"));
  EXPECT_EQ(cat.runCapturingOutput(false, false, false, [](int fd) { ASSERT_EQ(::write(fd, "fed", 3), 3); }),
            S("fed"));
  struct WriterFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // The writer's exception must reach the caller with its own type, not turned into a
  // ProcessError.
  EXPECT_THROW(cat.runCapturingOutput(false, false, false, [](int) { throw WriterFailure("no input"); }),
               WriterFailure);

  Process missing;
  missing.executablePath = S("/nonexistent/git");
  try {
    // Ignoring the exit status does not cover a program that cannot start: that still throws.
    missing.runCapturingOutput(true, true, false);
    ADD_FAILURE() << "a missing executable ran";
  } catch (const ProcessError& error) {
    EXPECT_EQ(error.errorMessage(), S("The Git operation failed."));
  }
  EXPECT_EQ(ProcessError().errorMessage(), S("The Git operation failed."));
  EXPECT_EQ(ProcessError(S("x")).errorMessage(), S("Git responded with an error message:"));
}

TEST(GitProcessTests, ATimeoutEndsTheChildAndWhatItStarted) {
  QTemporaryDir folder;
  const QString pidFile = folder.filePath(S("pid"));
  // The child waits on a grandchild that holds the output open as well.
  Process hanging = shell(S("sleep 60 & echo $! > '%1'; wait").arg(pidFile));
  // Far below the 60 seconds of the sleep, so only the timeout can end this run early.
  hanging.timeout = std::chrono::milliseconds(300);
  try {
    hanging.runCapturingOutput(true, true, false);
    ADD_FAILURE() << "no timeout";
  } catch (const ProcessError& error) {
    EXPECT_EQ(error.errorMessage(), S("The Git operation failed."));
    EXPECT_TRUE(error.errorOutput()->endsWith(S("timed out"))) << error.errorOutput()->toStdString();
  }
  QFile file(pidFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Unreadable text converts to 0, which must be ruled out: kill with process id 0 addresses the
  // test's own process group and would keep succeeding. Signal 0 below delivers nothing and only
  // asks whether the process exists.
  const pid_t grandchild = pid_t(file.readAll().trimmed().toInt());
  ASSERT_GT(grandchild, 0);
  // The grandchild was re-parented when its parent died; wait for whoever
  // reaps it rather than for a fixed time.
  EXPECT_TRUE(test::waitUntil([&] { return ::kill(grandchild, 0) != 0; }, std::chrono::seconds(10)));

  // A child that finishes within its limit is unaffected by it.
  Process quick = shell(S("printf done"));
  quick.timeout = std::chrono::seconds(30);
  EXPECT_EQ(quick.runCapturingOutput(false, false, false), S("done"));
}

TEST(GitProcessTests, LogsOnlyWhenAsked) {
  // The capture hears every thread: what earlier tests left running (the
  // discoveries of git and gpg, checks on the pool) logs its own runs, and
  // ends first.
  GitBinaryManager::shared().selectedBinaryPath();
  GPGBinaryManager::shared().firstBinaryPath();
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  test::LogCapture capture;
  const Process failing = shell(S("printf out; printf err >&2; exit 3"));
  EXPECT_THROW(failing.runCapturingOutput(false, false, false), ProcessError);
  // Even a run that throws stays out of the log unless logging was requested.
  EXPECT_TRUE(capture.messages().empty());

  EXPECT_THROW(failing.runCapturingOutput(false, false, true), ProcessError);
  const std::vector<QString> messages = capture.messages();
  // Fatal on a mismatch, because the lines below index the messages. The command comes first, then
  // each stream in a message of its own.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], S("Executing: /bin/sh -c printf out; printf err >&2; exit 3"));
  EXPECT_EQ(messages[1], S("Output: out"));
  EXPECT_EQ(messages[2], S("Error: err"));
}

}  // namespace

namespace {

TEST(GitProcessTests, GantrelAnswersEveryRequestWithNothing) {
  const std::optional<QString> gantrel = Process::credentialHelperPath();
  if (!gantrel) GTEST_SKIP() << "gantrel is not built beside the tests";
  for (const char* operation : {"get", "store", "erase"}) {
    SCOPED_TRACE(operation);
    Process process;
    process.executablePath = *gantrel;
    process.arguments = {S(operation)};
    // Here the exit status counts and error output is included, so an empty result means success
    // with nothing on either stream. To git that means the helper has no credentials to offer.
    const QString output = process.runCapturingOutput(false, true, false, [](int fd) {
      // One request serves all three operations; the blank line marks its end.
      const QByteArray request("protocol=https\nhost=example.com\nusername=u\npassword=p\n\n");
      ASSERT_EQ(::write(fd, request.constData(), size_t(request.size())), request.size());
    });
    EXPECT_EQ(output, QString());
  }
}

}  // namespace
