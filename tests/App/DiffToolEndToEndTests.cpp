/*
 * Runs real git and the real command-line tool on a temporary repository and checks the difftool
 * window they bring up. The fixture makes two commits that change the same three files, so a diff
 * between them gives three pairs. Commands that must reach the application go through run(), which
 * keeps the event loop turning because the delegate answers in this very process. The tests then
 * wait in shows() for a file to finish loading before they read its text. The last test uses a
 * separate application process instead and reads its JSON state file.
 */
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/DiffToolWindow.h"
#include "Keel2Kit/difftool/DiffToolWindowController.h"
#include "Keel2Kit/difftool/FilePopupButton.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/shell/AppDelegate.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/common/TestSupport.h"

#include "app/comparison/ComparisonStateDump.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vantry;
using test::closeDocuments;
using test::pumpMainUntil;

namespace {

constexpr std::chrono::seconds kTimeout{60};

// The application's delegate listening on the hand-off socket in this
// process, and a repository whose folder name has a space and non-ASCII
// letters; real git and the real `vantry` tool talk to it.
class DiffToolEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    // The canonical path has symbolic links resolved, as git does for a work tree, so both name
    // the repository alike. The space and the accents test the quoting along the whole way.
    root = QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/my r\u00E9po \u00FCber");
    ASSERT_TRUE(QDir().mkpath(root));
    // Listening has to come before any command that calls the tool, since the tool hands its files
    // over through this socket. The check below waits up to 5 seconds for it.
    delegate.listen();
    delegate.launch({});
    ASSERT_TRUE(app::test::applicationIsListening(5000));
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    // The dollar names stay literal here: git sets them for each file and lets a shell expand
    // them. The inner quotes keep a path with spaces in one argument. The bare tool name is found
    // through the PATH that run() sets.
    git({QStringLiteral("config"), QStringLiteral("difftool.vantry.cmd"),
         QStringLiteral("vantry _difftool --local=\"$LOCAL\" --remote=\"$REMOTE\" --merged=\"$MERGED\" "
                        "--base=\"$BASE\"")});
    // The function is named after the file's first letter, so a.cpp holds "int a() {", "  return
    // 1;" and "}". The second round changes just the middle line, which leaves one modification
    // between two unchanged lines.
    for (const char* name : {"a.cpp", "b.cpp", "c.cpp"})
      write(QString::fromLatin1(name), QByteArray("int ") + name[0] + "() {\n  return 1;\n}\n");
    first = commitAll();
    for (const char* name : {"a.cpp", "b.cpp", "c.cpp"})
      write(QString::fromLatin1(name), QByteArray("int ") + name[0] + "() {\n  return 2;\n}\n");
    second = commitAll();
  }

  // Runs before the members are destroyed, so the documents close while the controller and the
  // delegate still exist.
  void TearDown() override {
    EXPECT_TRUE(closeDocuments(fixture.controller->documents()));
    EXPECT_TRUE(fixture.controller->documents().empty());
  }

  // Runs a program in the repository with the tool first on the PATH,
  // keeping the event loop (and so the application) running meanwhile.
  int run(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& extra = QProcessEnvironment()) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    // The old PATH is read after `extra` has gone in, so a PATH given there is kept behind the
    // tool's folder.
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(VANTRY_TOOL_PATH)).absolutePath() +
                                                   QLatin1Char(':') +
                                                   environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("VANTRY_HOME"), QStringLiteral(VANTRY_APP_PATH));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As from a shell: the command leads a process group of its own.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    // A blocking wait would hang here: the child may wait for an answer that the delegate can give
    // only while this thread's event loop runs.
    if (!pumpMainUntil([&] { return process.state() == QProcess::NotRunning; }, kTimeout)) {
      process.kill();
      // Collects the killed process before the QProcess is destroyed. The -1 then makes the
      // callers' comparison with 0 fail as well.
      process.waitForFinished();
      ADD_FAILURE() << program.toStdString() << " did not finish";
      return -1;
    }
    return process.exitCode();
  }
  // Blocks without running the event loop, so it suits only commands that don't call the tool.
  // Trimming removes the line end after the hash that rev-parse prints.
  QString git(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(root);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile file(root + QLatin1Char('/') + name);
    // A failed ASSERT leaves only this function, and the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // Returns the full hash of the new commit, which the tests pass on as a revision or shorten for
  // a title.
  QString commitAll() {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("c")});
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
  }

  static std::vector<DiffToolWindowController*> difftoolWindows() {
    std::vector<DiffToolWindowController*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<DiffToolWindow*>(widget);
      // Hidden windows can still be among the top-level widgets, so visibility decides what counts
      // as open.
      if (!window || !window->isVisible()) continue;
      if (auto* controller =
              qobject_cast<DiffToolWindowController*>(platform::ui::WindowController::of(window)))
        windows.push_back(controller);
    }
    return windows;
  }
  // The one window, once it shows `path` loaded and lists `count` files.
  static bool shows(const QString& path, int count) {
    return pumpMainUntil(
        [&] {
          const std::vector<DiffToolWindowController*> windows = difftoolWindows();
          // No window yet and more than one window both count as not shown. Pairs spread over
          // several windows therefore end in a timeout and a false result.
          if (windows.size() != 1) return false;
          const DiffToolViewController* view = windows.front()->diffToolViewController();
          const auto selection = view->relativePathAndDeltaType();
          // The selection alone isn't enough, because the text is loaded by a task. The task must
          // be finished and also belong to `path`, otherwise the finished task of the file shown
          // before could pass for this one.
          return view->filePopup()->count() == count && selection && selection->first == path &&
                 view->task() && view->task()->isFinished() && view->task()->relativePath() == path;
        },
        kTimeout);
  }
  static QString rightText(const DiffToolViewController& view) {
    return view.keel2ViewController()
        ->pane(MergePane::right)
        ->textView()
        ->textStorage()
        ->attributedString()
        .string();
  }

  QTemporaryDir m_folder;
  QString root;
  app::test::ControllerFixture fixture;
  // Must stay below the fixture: members are initialised in order of declaration, and this one
  // binds to the fixture's controller. Destruction runs the other way, so the delegate goes first.
  app::AppDelegate delegate{*fixture.controller};
  QString first, second;
};

}  // namespace

TEST_F(DiffToolEndToEnd, GitDifftoolShowsEveryPairInOneWindow) {
  // Git runs the configured command once for each changed file, so three separate runs of the tool
  // have to end up in one window. With -y git doesn't stop to ask before each file.
  EXPECT_EQ(run(QStringLiteral("git"),
                {QStringLiteral("difftool"), QStringLiteral("-y"), QStringLiteral("--tool=vantry"),
                 QStringLiteral("HEAD~1"), QStringLiteral("HEAD")}),
            0);
  ASSERT_TRUE(shows(QStringLiteral("a.cpp"), 3)) << "one window with the three pairs";
  DiffToolWindowController* window = difftoolWindows().front();
  // The title names the repository folder and then the revisions as they were typed, not as
  // hashes.
  EXPECT_EQ(window->window()->windowTitle(),
            QStringLiteral("my r\u00E9po \u00FCber \u2014 HEAD~1 \u27F7 HEAD"));
  DiffToolViewController* view = window->diffToolViewController();
  EXPECT_EQ(rightText(*view), QStringLiteral("int a() {\n  return 2;\n}\n"));
  // Git difftool has ended by now and its temporary files go with it, so the old side has to
  // outlive them.
  EXPECT_EQ(view->keel2ViewController()
                ->pane(MergePane::left)
                ->textView()
                ->textStorage()
                ->attributedString()
                .string(),
            QStringLiteral("int a() {\n  return 1;\n}\n"))
      << "git's temporary side was kept for the session";

  // The steps go from a to b, on to c and back to b. None of them passes an end of the list, so no
  // beep is expected.
  QSignalSpy beeps(view, &DiffToolViewController::beeped);
  struct Step {
    bool forward;
    QString shown;
  };
  for (const Step& step : std::vector<Step>{{true, QStringLiteral("b.cpp")},
                                            {true, QStringLiteral("c.cpp")},
                                            {false, QStringLiteral("b.cpp")}}) {
    SCOPED_TRACE(step.shown.toStdString());
    step.forward ? view->goToNextFile() : view->goToPreviousFile();
    // The move starts a load, so the text may be read only after this wait.
    ASSERT_TRUE(shows(step.shown, 3));
    // The placeholder takes the file's first letter: b.cpp must show "int b() {".
    EXPECT_EQ(rightText(*view), QStringLiteral("int %1() {\n  return 2;\n}\n").arg(step.shown.front()));
  }
  EXPECT_EQ(beeps.size(), 0);
}

TEST_F(DiffToolEndToEnd, VantryDiffShowsTwoRevisions) {
  // The third commit changes b.cpp alone, but the diff starts at the first one. It still lists
  // three files: a and c go from 1 to 2, b from 1 to 3. The 3 shows that the newest revision was
  // used and not the second.
  write(QStringLiteral("b.cpp"), "int b() {\n  return 3;\n}\n");
  const QString third = commitAll();
  EXPECT_EQ(run(QStringLiteral(VANTRY_TOOL_PATH), {QStringLiteral("diff"), first, third}), 0);
  ASSERT_TRUE(shows(QStringLiteral("a.cpp"), 3));
  DiffToolWindowController* window = difftoolWindows().front();
  // Revisions given as full hashes appear in the title with their first 7 characters.
  EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("my r\u00E9po \u00FCber \u2014 ") +
                                                 first.left(7) + QStringLiteral(" \u27F7 ") + third.left(7));
  DiffToolViewController* view = window->diffToolViewController();
  view->goToNextFile();
  ASSERT_TRUE(shows(QStringLiteral("b.cpp"), 3));
  EXPECT_EQ(rightText(*view), QStringLiteral("int b() {\n  return 3;\n}\n"));
}

// The application in a process of its own, offscreen, describing its
// difftool windows in a state file after each load.
TEST_F(DiffToolEndToEnd, TheApplicationStartedOffscreenShowsTheSession) {
  // A runtime folder of its own keeps this session away from the delegate that the fixture has
  // listening in the test process.
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  // The XDG rules ask for a runtime folder that only its owner can access.
  QFile::setPermissions(runtime.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString stateFile = runtime.filePath(QStringLiteral("state.json"));
  QProcessEnvironment own;
  // The same settings go to the application and, through run(), to git and the tool, so both ends
  // look for the socket in the same place.
  own.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  own.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  own.insert(QString::fromLatin1(app::kComparisonStateEnvironment), stateFile);
  QProcess application;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(own);
  application.setProcessEnvironment(environment);
  application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  application.start(QStringLiteral(VANTRY_APP_PATH), {});
  ASSERT_TRUE(application.waitForStarted());
  // Before it listens the tool would start an application of its own, which
  // no one here ends.
  const bool listening =
      app::test::applicationIsListening(30000, runtime.filePath(QStringLiteral("vantry/handoff")));
  // The ASSERT below leaves the test at once, so the process is ended first.
  if (!listening) {
    application.kill();
    application.waitForFinished();
  }
  ASSERT_TRUE(listening);

  EXPECT_EQ(run(QStringLiteral("git"),
                {QStringLiteral("difftool"), QStringLiteral("-y"), QStringLiteral("--tool=vantry"),
                 QStringLiteral("HEAD~1"), QStringLiteral("HEAD")},
                own),
            0);
  QJsonObject window;
  // The other process writes the file, so it may be missing or incomplete at any moment. Text that
  // doesn't parse gives an empty array, and the next round tries again.
  pumpMainUntil(
      [&] {
        QFile file(stateFile);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QJsonArray windows = QJsonDocument::fromJson(file.readAll())
                                       .object()
                                       .value(QStringLiteral("difftoolWindows"))
                                       .toArray();
        if (windows.size() != 1 ||
            windows.first().toObject().value(QStringLiteral("files")).toArray().size() != 3 ||
            windows.first().toObject().value(QStringLiteral("loaded")).toString() != QStringLiteral("a.cpp"))
          return false;
        // Set only when all the conditions hold, so an empty object after the wait means that the
        // time ran out.
        window = windows.first().toObject();
        return true;
      },
      std::chrono::seconds(30));
  // The application is ended before the checks, so a failing ASSERT doesn't leave it running. It
  // gets 5 seconds to quit by itself.
  application.terminate();
  if (!application.waitForFinished(5000)) application.kill();
  // Read once more so that the failure message shows the last state written.
  QFile last(stateFile);
  last.open(QIODevice::ReadOnly);
  ASSERT_FALSE(window.isEmpty()) << "no difftool window showed the three pairs: "
                                 << last.readAll().toStdString();
  EXPECT_TRUE(window.value(QStringLiteral("visible")).toBool());
  EXPECT_EQ(window.value(QStringLiteral("title")).toString(),
            QStringLiteral("my r\u00E9po \u00FCber \u2014 HEAD~1 \u27F7 HEAD"));
  EXPECT_EQ(window.value(QStringLiteral("files")).toArray(),
            (QJsonArray{QStringLiteral("a.cpp"), QStringLiteral("b.cpp"), QStringLiteral("c.cpp")}));
  EXPECT_FALSE(window.value(QStringLiteral("placeholder")).toBool());
  // In a.cpp the first and last lines are equal and the return line differs, which gives three
  // segments on either side.
  const QJsonArray expected{QStringLiteral("context"), QStringLiteral("modification"),
                            QStringLiteral("context")};
  EXPECT_EQ(window.value(QStringLiteral("left")).toObject().value(QStringLiteral("segments")).toArray(),
            expected);
  EXPECT_EQ(window.value(QStringLiteral("right")).toObject().value(QStringLiteral("segments")).toArray(),
            expected);
}
