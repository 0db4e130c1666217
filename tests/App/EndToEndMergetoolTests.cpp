#include "Keel2Kit/window/MergeWindowScript.h"
#include "tests/App/AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace vantry;

namespace {

constexpr int kTimeoutMs = 60000;

// One conflicted file of a git merge and what the merge window does with
// it; git, the tool and the application are the real ones.
struct MergetoolCase {
  const char* name = "";
  // The repository folder below the test's folder; the case's name when
  // empty.
  QString folder;
  QString file = QStringLiteral("f.txt");
  std::optional<QByteArray> base;  // none: both sides added the file
  QByteArray ours;
  QByteArray theirs;
  // The window's steps (MergeWindowScript).
  QString actions;
  // The tool's exit code; none: anything but 0.
  std::optional<int> toolExit;
  // The merged file's bytes afterwards; none: it still holds the conflict.
  std::optional<QByteArray> merged;
  // The application is quit while the tool waits.
  bool quitsApplication = false;
  // The conflict is in a linked work tree of the repository, whose ".git"
  // is a file.
  bool linkedWorkTree = false;
  // The user runs `vantry merge` on the file instead of git mergetool.
  bool throughMergeCommand = false;
};

class EndToEndMergetool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_root.isValid() && m_runtime.isValid() && m_home.isValid());
    // An application of this test's own: another test's may be running.
    m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
  }
  void TearDown() override {
    if (m_application.state() != QProcess::NotRunning) {
      m_application.terminate();
      if (!m_application.waitForFinished(5000)) m_application.kill();
    }
    qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VANTRY_HOME"), QStringLiteral(VANTRY_APP_PATH));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("test@example.com"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("test@example.com"));
    return environment;
  }

  QByteArray git(const QString& repository, const QStringList& arguments, int* exitCode = nullptr) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(repository);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(kTimeoutMs);
    if (exitCode) *exitCode = process.exitCode();
    return process.readAllStandardOutput();
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The repository with the case's conflict, set up for the tool as the
  // README registers it; the tool's exit code is also written to a file.
  QString conflictedRepository(const MergetoolCase& c) {
    QString repository = m_root.filePath(c.folder.isEmpty() ? QString::fromLatin1(c.name) : c.folder);
    EXPECT_TRUE(QDir().mkpath(repository));
    const QString file = QDir(repository).filePath(c.file);
    git(repository,
        {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    git(repository, {QStringLiteral("config"), QStringLiteral("core.autocrlf"), QStringLiteral("false")});
    git(repository, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                     QStringLiteral("-m"), QStringLiteral("start")});
    if (c.base) {
      write(file, *c.base);
      git(repository, {QStringLiteral("add"), c.file});
      git(repository,
          {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("base")});
    }
    git(repository,
        {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(file, c.theirs);
    git(repository, {QStringLiteral("add"), c.file});
    git(repository,
        {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("theirs")});
    git(repository, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(file, c.ours);
    git(repository, {QStringLiteral("add"), c.file});
    git(repository,
        {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("ours")});
    if (c.linkedWorkTree) {
      const QString linked = repository + QStringLiteral("-linked");
      git(repository, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), linked,
                       QStringLiteral("-b"), QStringLiteral("linked")});
      EXPECT_TRUE(QFileInfo(linked + QStringLiteral("/.git")).isFile());
      repository = linked;
    }
    git(repository, {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")});
    const QString command =
        QStringLiteral(
            "'%1' _mergetool --base=\"$BASE\" --local=\"$LOCAL\" --remote=\"$REMOTE\" --merged=\"$MERGED\"; "
            "code=$?; echo $code > '%2'; exit $code")
            .arg(QStringLiteral(VANTRY_TOOL_PATH), codeFile());
    git(repository, {QStringLiteral("config"), QStringLiteral("mergetool.vantry.cmd"), command});
    git(repository,
        {QStringLiteral("config"), QStringLiteral("mergetool.vantry.trustExitCode"), QStringLiteral("true")});
    git(repository,
        {QStringLiteral("config"), QStringLiteral("mergetool.keepBackup"), QStringLiteral("false")});
    return repository;
  }

  QString codeFile() const { return m_runtime.filePath(QStringLiteral("tool-exit")); }

  bool isConflicted(const QString& repository) const {
    return !git(repository,
                {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")})
                .isEmpty();
  }

  void startApplication(const QString& actions) {
    QProcessEnvironment env = environment();
    if (!actions.isEmpty()) env.insert(QString::fromLatin1(MergeWindowScript::kEnvironment), actions);
    m_application.setProcessEnvironment(env);
    m_application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_application.start(QStringLiteral(VANTRY_APP_PATH), QStringList());
  }

  QTemporaryDir m_root{app::test::nonTemporaryFolder() + QStringLiteral("/vantry-mergetool-XXXXXX")};
  QTemporaryDir m_runtime;
  QTemporaryDir m_home;
  QByteArray m_previousRuntime;
  QProcess m_application;
};

const QByteArray kOurs = "top\nours one\nmiddle\nours two\nend\n";
const QByteArray kTheirs = "top\ntheirs one\nmiddle\ntheirs two\nend\n";
const QByteArray kBase = "top\nbase one\nmiddle\nbase two\nend\n";
const QString kResolve = QStringLiteral("chooseAllFromRight,save,close");

std::vector<MergetoolCase> cases() {
  std::vector<MergetoolCase> all;
  {
    MergetoolCase c;
    c.name = "ResolvedAndSaved";
    c.base = kBase, c.ours = kOurs, c.theirs = kTheirs, c.actions = kResolve, c.toolExit = 0,
    c.merged = kTheirs;
    all.push_back(c);
  }
  {
    // Latin-1 text with CR LF line ends is written back as it was read.
    MergetoolCase c;
    c.name = "LatinOneWithCrLfKeepsItsBytes";
    c.base = QByteArray("caf\xe9 cr\xe8me\r\nbase line\r\nd\xe9j\xe0 vu\r\n");
    c.ours = QByteArray("caf\xe9 cr\xe8me\r\nour line, \xe9t\xe9\r\nd\xe9j\xe0 vu\r\n");
    c.theirs = QByteArray("caf\xe9 cr\xe8me\r\ntheir line, na\xefve\r\nd\xe9j\xe0 vu\r\n");
    c.actions = QStringLiteral("chooseAllFromLeft,save,close");
    c.toolExit = 0;
    c.merged = c.ours;
    all.push_back(c);
  }
  {
    // Don't Resolve: the window closes with no save offer after it.
    MergetoolCase c;
    c.name = "ClosedWithoutResolving";
    c.base = kBase, c.ours = kOurs, c.theirs = kTheirs;
    c.actions = QStringLiteral("close,answer:1");
    c.toolExit = 253;
    all.push_back(c);
  }
  {
    MergetoolCase c;
    c.name = "AddAddConflict";
    c.ours = kOurs, c.theirs = kTheirs, c.actions = kResolve, c.toolExit = 0, c.merged = kTheirs;
    all.push_back(c);
  }
  {
    MergetoolCase c;
    c.name = "RepositoryPathWithSpaceAndAccents";
    c.folder = QStringLiteral("d\u00e9p\u00f4t avec espace/r\u00e9sum\u00e9");
    c.file = QStringLiteral("fi\u00e7hier \u00e9t\u00e9.txt");
    c.base = kBase, c.ours = kOurs, c.theirs = kTheirs, c.actions = kResolve, c.toolExit = 0,
    c.merged = kTheirs;
    all.push_back(c);
  }
  // Everything chosen from the left: the file is ours, byte for byte.
  const auto allFromLeft = [&all](const char* name, QByteArray base, QByteArray ours, QByteArray theirs) {
    MergetoolCase c;
    c.name = name;
    c.base = std::move(base), c.ours = std::move(ours), c.theirs = std::move(theirs);
    c.actions = QStringLiteral("chooseAllFromLeft,save,close");
    c.toolExit = 0;
    c.merged = c.ours;
    all.push_back(c);
  };
  // A segment of one blank line between two changes is a line.
  allFromLeft("ABlankLineSegmentIsKept", "a\n\nb\nc\nd\ne\nf\ng\n", "A\n\nb\nc\nd\ne\nOURS\ng\n",
              "a\n\nB\nc\nd\ne\nTHEIRS\ng\n");
  // The last line, without a line end, right after the last conflict.
  allFromLeft("ALastLineWithoutLineEndIsWrittenOnce", "a\nz", "A\nz", "X\nz");
  // Theirs dropped the final line end; ours keeps its own.
  allFromLeft("TheChosenSideKeepsItsFinalLineEnd", "a\nb\nc\n", "A\nb\nc\n", "X\nb\nc");
  {
    // Saved with the conflict untouched, then Resolve: the file keeps the
    // conflict as git wrote it, and git keeps the conflict.
    MergetoolCase c;
    c.name = "AnUntouchedConflictIsSavedAsGitWroteIt";
    c.file = QStringLiteral("settings.json");
    c.base = QByteArray("{\n  \"name\": \"x\",\n  \"size\": 1\n}\n");
    c.ours = QByteArray("{\n  \"name\": \"x\",\n  \"size\": 2\n}\n");
    c.theirs = QByteArray("{\n  \"name\": \"x\",\n  \"size\": 3\n}\n");
    c.actions = QStringLiteral("save,close,answer:0,answer:0");
    c.toolExit = 253;
    all.push_back(c);
  }
  {
    MergetoolCase c;
    c.name = "LinkedWorkTree";
    c.linkedWorkTree = true;
    c.base = kBase, c.ours = kOurs, c.theirs = kTheirs, c.actions = kResolve, c.toolExit = 0,
    c.merged = kTheirs;
    all.push_back(c);
  }
  {
    MergetoolCase c;
    c.name = "LinkedWorkTreeThroughTheMergeCommand";
    c.linkedWorkTree = true;
    c.throughMergeCommand = true;
    c.base = kBase, c.ours = kOurs, c.theirs = kTheirs, c.actions = kResolve, c.toolExit = 0,
    c.merged = kTheirs;
    all.push_back(c);
  }
  {
    // A binary file is refused with an error; the user quits instead of
    // answering it.
    MergetoolCase c;
    c.name = "FileThatCannotBeLoaded";
    c.file = QStringLiteral("b.dat");
    c.base = QByteArray("a\0base\n", 7), c.ours = QByteArray("a\0ours\n", 7);
    c.theirs = QByteArray("a\0theirs\n", 9);
    c.quitsApplication = true;
    all.push_back(c);
  }
  return all;
}

}  // namespace

TEST_F(EndToEndMergetool, GitMergetoolStagesOnlyAFileResolvedAndSavedInTheWindow) {
  for (const MergetoolCase& c : cases()) {
    SCOPED_TRACE(c.name);
    QFile::remove(codeFile());
    const QString repository = conflictedRepository(c);
    const QString file = QDir(repository).filePath(c.file);
    ASSERT_TRUE(isConflicted(repository));
    const QByteArray conflicted = read(file);

    startApplication(c.actions);
    ASSERT_TRUE(app::test::applicationIsListening(kTimeoutMs));
    QProcess mergetool;
    mergetool.setProcessEnvironment(environment());
    mergetool.setWorkingDirectory(repository);
    mergetool.setProcessChannelMode(QProcess::ForwardedChannels);
    if (c.throughMergeCommand) {
      // The tool itself, as git's command would run it.
      const QString command = QStringLiteral("'%1' merge \"$0\"; code=$?; echo $code > '%2'; exit $code")
                                  .arg(QStringLiteral(VANTRY_TOOL_PATH), codeFile());
      mergetool.start(QStringLiteral("sh"), {QStringLiteral("-c"), command, c.file});
    } else {
      mergetool.start(QStringLiteral("git"), {QStringLiteral("mergetool"), QStringLiteral("--tool=vantry"),
                                              QStringLiteral("--no-prompt"), c.file});
    }
    if (c.quitsApplication) {
      EXPECT_FALSE(mergetool.waitForFinished(3000)) << "the tool waits while the error is shown";
      m_application.terminate();
    }
    ASSERT_TRUE(mergetool.waitForFinished(kTimeoutMs));
    const QByteArray code = read(codeFile()).trimmed();
    ASSERT_FALSE(code.isEmpty()) << "the tool ran";
    if (c.toolExit) {
      EXPECT_EQ(code.toInt(), *c.toolExit);
    } else {
      EXPECT_NE(code.toInt(), 0);
    }
    EXPECT_EQ(mergetool.exitCode() == 0, c.toolExit == 0) << "git trusts the tool's exit code";
    if (c.merged) {
      EXPECT_FALSE(isConflicted(repository)) << "the file is staged";
      EXPECT_EQ(read(file), *c.merged);
      EXPECT_EQ(git(repository, {QStringLiteral("show"), QStringLiteral(":") + c.file}), *c.merged);
    } else {
      EXPECT_TRUE(isConflicted(repository)) << "git keeps the conflict";
      EXPECT_EQ(read(file), conflicted);
    }

    m_application.terminate();
    if (!m_application.waitForFinished(5000)) m_application.kill();
  }
}
