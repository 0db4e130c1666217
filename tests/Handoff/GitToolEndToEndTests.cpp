/*
 * Runs the tool at VANTRY_TOOL_PATH, through real git and directly, and checks exit codes,
 * messages, the repository's state and the session folders left behind. Each fixture builds a
 * repository in a temporary folder and registers the tool in its git configuration. A test
 * receiver plays the application: environment variables set before a run choose what it does, and
 * its log shows afterwards what it was given. Tests that loop over cases stop the receiver after
 * each one, because a running process keeps the environment it started with.
 */
#include "handoff/DiffToolMetaData.h"
#include "handoff/PrivateFolder.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// Git hands this text to a shell, so the path is quoted to survive spaces, while `arguments` goes
// in as it stands and must bring its own quotes. The result looks like "/path/tool" _mergetool
// --base="$BASE".
QString toolCommand(const char* entry, const char* arguments) {
  return QLatin1Char('"') + QStringLiteral(VANTRY_TOOL_PATH) + QStringLiteral("\" ") + QLatin1String(entry) +
         QLatin1Char(' ') + QLatin1String(arguments);
}

// Registers the tool as git's mergetool the way the README says.
void registerMergetool(HandoffSandbox& sandbox, const QString& repository) {
  // The dollar names stay unexpanded here; git sets them for each file and the shell fills them
  // in. The inner quotes keep a name with a space in one argument, and the `=` form ties a value
  // that is empty or starts with a dash to its option.
  const QString command = toolCommand(
      "_mergetool", "--base=\"$BASE\" --local=\"$LOCAL\" --remote=\"$REMOTE\" --merged=\"$MERGED\"");
  // With trustExitCode git takes the tool's exit status as the verdict instead of judging by
  // whether the file changed. Without keepBackup=false a resolved merge would leave an a.txt.orig
  // behind, and merge.tool lets a plain `git mergetool` find the tool.
  for (const auto& [key, value] :
       {std::pair{QStringLiteral("mergetool.vantry.cmd"), command},
        std::pair{QStringLiteral("mergetool.vantry.trustExitCode"), QStringLiteral("true")},
        std::pair{QStringLiteral("mergetool.keepBackup"), QStringLiteral("false")},
        std::pair{QStringLiteral("merge.tool"), QStringLiteral("vantry")}}) {
    sandbox.git({QStringLiteral("config"), key, value}, repository);
  }
}

// A repository whose merge of "topic" into "main" conflicts in a.txt, with
// the tool registered as git's mergetool the way the README says.
class MergetoolTest : public ::testing::Test {
 protected:
  // Both branches change a.txt from the same starting commit, so neither side can win and the
  // merge has to stop. The conflict is left open on purpose: it is what every test of this fixture
  // begins with. A failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    m_repository = makeRepository(m_sandbox, m_folder.path());
    auto git = [&](QStringList arguments) { return m_sandbox.git(arguments, m_repository); };
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("topic")});
    writeFile(m_repository + QStringLiteral("/a.txt"), "topic\n");
    // `-a` takes in only files git already tracks, so a.txt has to come committed from
    // makeRepository.
    git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("topic")});
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    writeFile(m_repository + QStringLiteral("/a.txt"), "main\n");
    git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("main")});
    ASSERT_NE(git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("topic")}).exitCode, 0);
    registerMergetool(m_sandbox, m_repository);
  }

  // The filter U keeps only paths with an unresolved conflict. Skipping empty parts turns
  // "a.txt\n" into one entry rather than two, and no output into an empty list.
  QStringList unmergedPaths() {
    const ProcessResult result = m_sandbox.git(
        {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")},
        m_repository);
    return QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // The `-c` setting is there for its side effect: git passes it to its children in
  // GIT_CONFIG_PARAMETERS, which gives the check of the receiver's environment something to find.
  // Without --no-prompt git would wait for a key press before starting the tool.
  ProcessResult gitMergetool() {
    return m_sandbox.git({QStringLiteral("-c"), QStringLiteral("core.abbrev=12"), QStringLiteral("mergetool"),
                          QStringLiteral("--no-prompt")},
                         m_repository);
  }

  // The environment of the receiver that the tool started.
  QByteArray receiverEnvironment() {
    // The receiver logs its process id, so "pid 4711" leads to /proc/4711/environ. This works only
    // while that process is alive, so call it before stopReceiver. The first such entry counts,
    // and with none the result is empty.
    for (const QByteArray& line : readFile(m_sandbox.logPath()).split('\n')) {
      if (line.startsWith("pid "))
        return readFile(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(line.mid(4))));
    }
    return QByteArray();
  }

  // Lists folders only, so a socket or other plain file in the private folder does not count as a
  // session left behind.
  QStringList sessionFolders() {
    return QDir(PrivateFolder::path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }

  // The files of the merge sessions the receiver got.
  QStringList mergedFiles() {
    // Everything after the six characters of "merge " is the path, spaces included: "merge /r/a
    // b.txt" gives "/r/a b.txt". The order is that of the log, and earlier runs are included
    // unless the log was removed.
    QStringList files;
    for (const QByteArray& line : readFile(m_sandbox.logPath()).split('\n')) {
      if (line.startsWith("merge ")) files.append(QString::fromUtf8(line.mid(6)));
    }
    return files;
  }

  // Declared first so that it is destroyed last: the repository inside it still exists while the
  // sandbox is taken down.
  QTemporaryDir m_folder;
  HandoffSandbox m_sandbox;
  QString m_repository;
};

// The receiver's outcome 0 becomes the tool's exit status 0, and git then stages a.txt, which
// takes it off the unmerged list.
TEST_F(MergetoolTest, ResolvedOutcomeMarksTheFileResolved) {
  m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), QStringLiteral("0"));
  const ProcessResult result = gitMergetool();
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput.constData();
  EXPECT_TRUE(unmergedPaths().isEmpty());
  EXPECT_EQ(readFile(m_repository + QStringLiteral("/a.txt")), "resolved by the receiver\n");
  EXPECT_TRUE(sessionFolders().isEmpty()) << "the watcher removes the session folder";
  const QByteArray environment = receiverEnvironment();
  // This check also proves that the environment could be read at all; an empty one would pass the
  // next check without showing anything.
  EXPECT_TRUE(environment.contains("VANTRY_TEST_RECEIVER_LOG="));
  EXPECT_FALSE(environment.contains("GIT_CONFIG_PARAMETERS=")) << "git's own settings stay with git";
}

TEST_F(MergetoolTest, UnresolvedOutcomeKeepsTheConflict) {
  // The tool exits with 253 for this outcome. Any status but 0 makes git leave the path unmerged,
  // with the conflict markers still in the file.
  m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), QStringLiteral("-3"));
  const ProcessResult result = gitMergetool();
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(unmergedPaths(), QStringList{QStringLiteral("a.txt")});
  EXPECT_TRUE(readFile(m_repository + QStringLiteral("/a.txt")).contains("<<<<<<<"));
}

TEST_F(MergetoolTest, EndedApplicationOrFailedHandOffIsNeverResolved) {
  struct Case {
    const char* name;
    QString outcome;
    QString home;
  };
  // Each case must end with a.txt still in conflict, since the next one runs on the same merge.
  // The last case asks for outcome 0, which would count as resolved, so its failure can only come
  // from the missing application.
  const std::vector<Case> cases = {
      {"receiver quits without an outcome", QStringLiteral("quit"), QStringLiteral(VANTRY_RECEIVER_PATH)},
      {"receiver dies during the hand-off", QStringLiteral("refuse"), QStringLiteral(VANTRY_RECEIVER_PATH)},
      {"receiver cannot open the session", QStringLiteral("unopenable"),
       QStringLiteral(VANTRY_RECEIVER_PATH)},
      {"application missing", QStringLiteral("0"), m_folder.path() + QStringLiteral("/missing/Vantry")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set in every round, so nothing carries over from the case before.
    m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), c.outcome);
    m_sandbox.environment().insert(QStringLiteral("VANTRY_HOME"), c.home);
    const ProcessResult result = gitMergetool();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.errorOutput.contains("Error: ")) << result.errorOutput.constData();
    EXPECT_EQ(unmergedPaths(), QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(sessionFolders().isEmpty());
    // A receiver that lived on would answer the next case with this case's outcome.
    m_sandbox.stopReceiver();
  }
}

// Both branches add the same new file, so the conflict has no common ancestor to offer as base.
// The name starts with a dash and holds a space, which would break the command if its quoting or
// its `--merged=` form were lost.
TEST_F(MergetoolTest, AddAddConflictWithEmptyBase) {
  auto git = [&](QStringList arguments) { return m_sandbox.git(arguments, m_repository); };
  // Git refuses to switch branches in the middle of a merge, so the conflict from SetUp has to go
  // first.
  git({QStringLiteral("merge"), QStringLiteral("--abort")});
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("added")});
  writeFile(m_repository + QStringLiteral("/-new file.txt"), "one\n");
  // The file is new to git, and `commit -a` would pass it over.
  git({QStringLiteral("add"), QStringLiteral(".")});
  git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("added")});
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  writeFile(m_repository + QStringLiteral("/-new file.txt"), "two\n");
  git({QStringLiteral("add"), QStringLiteral(".")});
  git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("also added")});
  // The branch started from main after the change to a.txt, so only the new file can conflict.
  ASSERT_NE(git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("added")}).exitCode, 0);
  ASSERT_EQ(unmergedPaths(), QStringList{QStringLiteral("-new file.txt")});

  const ProcessResult result = gitMergetool();
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput.constData();
  EXPECT_TRUE(unmergedPaths().isEmpty());
  EXPECT_EQ(readFile(m_repository + QStringLiteral("/-new file.txt")), "resolved by the receiver\n");
}

// Calls the tool directly, because `git mergetool` would turn these statuses into its own. A
// process status keeps only the low eight bits, so outcome -3 arrives as 256 - 3 = 253, and
// likewise -1 as 255 and -2 as 254.
TEST_F(MergetoolTest, ToolExitsWithTheOutcome) {
  const std::vector<std::pair<QString, int>> cases = {{QStringLiteral("0"), 0},
                                                      {QStringLiteral("-3"), 253},
                                                      {QStringLiteral("-1"), 255},
                                                      {QStringLiteral("-2"), 254}};
  for (const auto& [outcome, status] : cases) {
    SCOPED_TRACE(outcome.toStdString());
    m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), outcome);
    const ProcessResult result =
        m_sandbox.runTool({QStringLiteral("_mergetool"), QStringLiteral("--base"), QString(),
                           QStringLiteral("--local"), QStringLiteral("l"), QStringLiteral("--remote"),
                           QStringLiteral("r"), QStringLiteral("--merged"), QStringLiteral("a.txt")},
                          m_repository);
    EXPECT_EQ(result.exitCode, status) << result.errorOutput.constData();
    EXPECT_TRUE(sessionFolders().isEmpty());
    m_sandbox.stopReceiver();
  }
}

// A linked work tree (its ".git" is a file) merges like any work tree, and
// a link given to the tool is merged as itself, not as the file it points
// to.
TEST_F(MergetoolTest, LinkedWorkTreesAndLinksMergeTheFileGiven) {
  // The linked tree gets its own branch at topic, and merging main into it produces the a.txt
  // conflict a second time. Linked work trees share the repository's configuration, so the
  // registration made in SetUp holds here too.
  const QString linked = m_folder.path() + QStringLiteral("/linked");
  m_sandbox.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), linked,
                 QStringLiteral("-b"), QStringLiteral("linked"), QStringLiteral("topic")},
                m_repository);
  ASSERT_NE(
      m_sandbox.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("main")}, linked).exitCode,
      0);
  // The expected paths are compared as text, so links on the way to the temporary folder are
  // resolved beforehand.
  const QString linkedRoot = QFileInfo(linked).canonicalFilePath();
  ASSERT_TRUE(QFileInfo(linkedRoot + QStringLiteral("/.git")).isFile());
  // The link's target is relative and names the a.txt beside it. If the tool resolved links, the
  // last case would report a.txt instead of link.txt.
  ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), m_repository + QStringLiteral("/link.txt")));

  struct Case {
    const char* name;
    QStringList command;  // none: git mergetool
    QString folder;
    QString mergedFile;
  };
  const QStringList mergetool = {QStringLiteral("mergetool"), QStringLiteral("--no-prompt")};
  const std::vector<Case> cases = {
      {"git mergetool in a linked work tree", QStringList(), linkedRoot,
       linkedRoot + QStringLiteral("/a.txt")},
      {"vantry merge in a linked work tree",
       {QStringLiteral("merge"), QStringLiteral("a.txt")},
       linkedRoot,
       linkedRoot + QStringLiteral("/a.txt")},
      {"vantry merge of a link",
       {QStringLiteral("merge"), QStringLiteral("link.txt")},
       m_repository,
       m_repository + QStringLiteral("/link.txt")},
  };
  // The receiver leaves the file alone: only the session's file is looked at.
  m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), QStringLiteral("-3"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with no log, so that mergedFiles cannot return the session of an earlier
    // one.
    QFile::remove(m_sandbox.logPath());
    const ProcessResult result =
        c.command.isEmpty() ? m_sandbox.git(mergetool, c.folder) : m_sandbox.runTool(c.command, c.folder);
    EXPECT_FALSE(result.errorOutput.contains("Invalid path")) << result.errorOutput.constData();
    // Joining the list makes a surplus session visible: two entries would read "x|y", and none
    // would read as an empty string. Neither equals the expected path.
    EXPECT_EQ(mergedFiles().join(QLatin1Char('|')).toStdString(), c.mergedFile.toStdString());
    EXPECT_TRUE(sessionFolders().isEmpty());
    m_sandbox.stopReceiver();
  }
}

// The file does not exist, and canonicalFilePath gives an empty string for a missing file. The
// expected message therefore resolves the folder and adds the name afterwards.
TEST_F(MergetoolTest, MergeOutsideARepositoryIsAnInvalidPath) {
  const ProcessResult result =
      m_sandbox.runTool({QStringLiteral("merge"), QStringLiteral("x.txt")}, m_folder.path());
  EXPECT_EQ(result.exitCode, 1);
  const QString expected = QStringLiteral("Error: Invalid path: ") +
                           QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/x.txt\n");
  EXPECT_EQ(QString::fromUtf8(result.errorOutput), expected);
  EXPECT_TRUE(sessionFolders().isEmpty());
}

// Three changed files compared between two commits.
class DifftoolTest : public ::testing::Test {
 protected:
  // The second commit adds two files beside a.txt and the third changes all three, so HEAD~1 to
  // HEAD differs in exactly three files. Their names cover a space and a subfolder.
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    m_repository = makeRepository(m_sandbox, m_folder.path());
    writeFile(m_repository + QStringLiteral("/b c.txt"), "one\n");
    writeFile(m_repository + QStringLiteral("/dir/d.txt"), "one\n");
    git({QStringLiteral("add"), QStringLiteral(".")});
    git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("second")});
    for (const char* name : {"a.txt", "b c.txt", "dir/d.txt"}) {
      writeFile(m_repository + QLatin1Char('/') + QLatin1String(name), "changed\n");
    }
    git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("third")});
    // Only the command is registered; the git runs in these tests name the tool with --tool.
    git({QStringLiteral("config"), QStringLiteral("difftool.vantry.cmd"),
         toolCommand("_difftool",
                     "--local=\"$LOCAL\" --remote=\"$REMOTE\" --merged=\"$MERGED\" --base=\"$BASE\"")});
  }

  // `ownProcessGroup` is for runs that should look as if typed at a terminal, where each command
  // leads its own process group.
  ProcessResult git(const QStringList& arguments, bool ownProcessGroup = false) {
    return m_sandbox.git(arguments, m_repository, ownProcessGroup);
  }

  // Gathers the documents of all requests into one list, so a size of 1 means one request that
  // named one session folder. A request that is not valid JSON or names no documents adds nothing.
  QList<QString> sessionDocuments() {
    QList<QString> documents;
    for (const QByteArray& line : m_sandbox.receivedRequests()) {
      for (const QJsonValue& value :
           QJsonDocument::fromJson(line).object().value(QLatin1String("documents")).toArray()) {
        documents.append(value.toString());
      }
    }
    return documents;
  }

  QTemporaryDir m_folder;
  HandoffSandbox m_sandbox;
  QString m_repository;
};

// Git starts the tool once for each of the three files. The first run creates the session and
// hands it over, and the other two must find it and add their entry.
TEST_F(DifftoolTest, OneGitDifftoolRunIsOneSession) {
  const ProcessResult result =
      git({QStringLiteral("difftool"), QStringLiteral("-y"), QStringLiteral("--tool=vantry"),
           QStringLiteral("HEAD~1"), QStringLiteral("HEAD")},
          true);
  ASSERT_EQ(result.exitCode, 0) << result.errorOutput.constData();

  const QList<QString> documents = sessionDocuments();
  ASSERT_EQ(documents.size(), 1) << "only the first run hands the folder over";
  const DiffToolMetaData metadata = DiffToolMetaData::load(QUrl::fromLocalFile(documents.first()));
  EXPECT_EQ(metadata.sessionFolderPath(), documents.first());
  EXPECT_EQ(metadata.revspecA(), QStringLiteral("HEAD~1"));
  EXPECT_EQ(metadata.revspecB(), QStringLiteral("HEAD"));
  EXPECT_TRUE(metadata.pid().has_value());
  EXPECT_EQ(metadata.repo(), m_repository);
  ASSERT_EQ(metadata.entries().size(), 3u);
  QStringList merged;
  for (const auto& entry : metadata.entries()) {
    merged.append(entry.merged);
    // git removed its temporary side files; the session kept copies.
    EXPECT_TRUE(entry.local.startsWith(documents.first() + QLatin1Char('/'))) << entry.local.toStdString();
    EXPECT_EQ(readFile(entry.remote), "changed\n");
  }
  // Sorted because the test is about which files arrived, not about their order.
  merged.sort();
  EXPECT_EQ(merged,
            (QStringList{m_repository + QStringLiteral("/a.txt"), m_repository + QStringLiteral("/b c.txt"),
                         m_repository + QStringLiteral("/dir/d.txt")}));
  // Each of the three tool runs prints the metadata path once, including the two that hand nothing
  // over.
  EXPECT_EQ(
      QString::fromUtf8(result.output).count(QStringLiteral("Writing to: ") + metadata.metadataFilePath()),
      3);
}

// A script leads the process group, as a command run from a terminal
// does; the revisions are still those of the git command inside it.
TEST_F(DifftoolTest, GitDifftoolFromAScriptKeepsItsRevisions) {
  // In the script `$$` is the shell's own process id. It is printed before git starts, so that the
  // test can tell the script's id from the one stored in the session.
  const QString script = m_folder.path() + QStringLiteral("/compare.sh");
  writeFile(script, "echo \"script $$\"\ngit difftool -y --tool=vantry HEAD~1 HEAD\n");
  const ProcessResult result =
      runProcess(QStringLiteral("/bin/sh"), {script}, m_repository, m_sandbox.environment(), true);
  ASSERT_EQ(result.exitCode, 0) << result.errorOutput.constData();

  const QList<QString> documents = sessionDocuments();
  ASSERT_EQ(documents.size(), 1);
  const DiffToolMetaData metadata = DiffToolMetaData::load(QUrl::fromLocalFile(documents.first()));
  EXPECT_EQ(metadata.revspecA(), QStringLiteral("HEAD~1"));
  EXPECT_EQ(metadata.revspecB(), QStringLiteral("HEAD"));
  EXPECT_EQ(metadata.entries().size(), 3u) << "every file of the command in one session";
  // For "script 1234" the text after the seventh character is the id, 1234.
  const QByteArray firstLine = result.output.left(result.output.indexOf('\n'));
  ASSERT_TRUE(firstLine.startsWith("script "));
  ASSERT_TRUE(metadata.pid().has_value());
  EXPECT_NE(*metadata.pid(), firstLine.mid(7).toInt()) << "the git command, not the script";
}

// The same call runs three times: the first opens a session, the second adds to it, and the third
// comes after the receiver has ended. The local side is /dev/null, which is what git gives for a
// file that was added.
TEST_F(DifftoolTest, StaleSessionFolderIsReplacedNotFed) {
  auto run = [&] {
    return m_sandbox.runTool({QStringLiteral("_difftool"), QStringLiteral("--local"),
                              QStringLiteral("/dev/null"), QStringLiteral("--remote"),
                              QStringLiteral("a.txt"), QStringLiteral("--merged"), QStringLiteral("a.txt")},
                             m_repository);
  };
  ASSERT_EQ(run().exitCode, 0);
  ASSERT_EQ(sessionDocuments().size(), 1);
  const QString folder = sessionDocuments().first();
  // While the receiver holds the session, a second run only appends.
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(sessionDocuments().size(), 1);
  EXPECT_EQ(DiffToolMetaData::load(QUrl::fromLocalFile(folder)).entries().size(), 2u);

  // With the receiver gone, nobody holds the session any more, though its folder may still be
  // there.
  m_sandbox.stopReceiver();
  ASSERT_EQ(run().exitCode, 0);
  ASSERT_EQ(sessionDocuments().size(), 1) << "a new receiver got the replaced session";
  // The folder has the same path as before, so the entry count tells the two apart: a replaced
  // session has 1 entry, while one that was fed again would have 3.
  EXPECT_EQ(sessionDocuments().first(), folder);
  EXPECT_EQ(DiffToolMetaData::load(QUrl::fromLocalFile(folder)).entries().size(), 1u);
}

TEST_F(DifftoolTest, FailedHandOffIsReportedAndLeavesNoSession) {
  struct Case {
    const char* name;
    QString home;
    const char* outcome;
  };
  // The missing application is paired with outcome 0, so a receiver that did run would report
  // success and fail the test.
  const std::vector<Case> cases = {
      {"application missing", m_folder.path() + QStringLiteral("/none/Vantry"), "0"},
      {"application cannot open the session", QStringLiteral(VANTRY_RECEIVER_PATH), "unopenable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sandbox.environment().insert(QStringLiteral("VANTRY_HOME"), c.home);
    m_sandbox.environment().insert(QStringLiteral("VANTRY_TEST_RECEIVER_OUTCOME"), QLatin1String(c.outcome));
    const ProcessResult result =
        m_sandbox.runTool({QStringLiteral("_difftool"), QStringLiteral("--local"),
                           QStringLiteral("/dev/null"), QStringLiteral("--remote"), QStringLiteral("a.txt"),
                           QStringLiteral("--merged"), QStringLiteral("a.txt")},
                          m_repository);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errorOutput.startsWith("Error: ")) << result.errorOutput.constData();
    // A folder left here could be taken for a live session by a later run.
    EXPECT_TRUE(QDir(PrivateFolder::path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    m_sandbox.stopReceiver();
  }
}

}  // namespace
