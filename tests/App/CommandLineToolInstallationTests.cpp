/*
 * Installs the command line tool into a home folder made for the test and checks the three things
 * an install leaves there: a link to the tool, a desktop entry and a file type declaration. The
 * fixture points HOME and XDG_DATA_HOME into temporary folders; a test then lays out files, builds
 * an installation and compares its answers with what is on disk. Snapshots from before and after
 * show that a refused or failed install changes nothing. Some tests pass the results to the
 * desktop's own programs, and the last one drives the application delegate with scripted answers
 * to its alerts.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantry::app;
using Status = CommandLineToolInstallation::Status;

namespace {

// A home folder of the test's own, with two builds' tools outside it.
class CommandLineToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Both variables are saved before the first assertion, because googletest calls TearDown even
    // when SetUp fails.
    m_previousHome = qgetenv("HOME");
    m_previousData = qgetenv("XDG_DATA_HOME");
    // The temporary folder may itself be reached through a link. The canonical path is kept
    // because later checks compare with canonical paths.
    m_home = QFileInfo(m_homeFolder.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(m_home));
    // data() is built from m_home, so the home folder has to be known by now.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    const QString builds = QFileInfo(m_buildsFolder.path()).canonicalFilePath();
    // Both tools have the file name vantry and differ only in their folder, so a link to the
    // second is one to another build of the same tool.
    for (const char* build : {"this", "other"}) {
      QDir(builds).mkpath(QLatin1String(build));
      QFile tool(builds + QLatin1Char('/') + QLatin1String(build) + QStringLiteral("/vantry"));
      ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    }
    m_tool = builds + QStringLiteral("/this/vantry");
    m_otherTool = builds + QStringLiteral("/other/vantry");
  }
  void TearDown() override {
    qputenv("HOME", m_previousHome);
    qputenv("XDG_DATA_HOME", m_previousData);
  }

  // These paths are spelled out here and not asked of the installation, so that a file written
  // anywhere else is noticed.
  QString bin() const { return m_home + QStringLiteral("/.local/bin"); }
  QString data() const { return m_home + QStringLiteral("/.local/share"); }
  QString link() const { return bin() + QStringLiteral("/vantry"); }
  QString entry() const { return data() + QStringLiteral("/applications/vantry.desktop"); }
  QString types() const { return data() + QStringLiteral("/mime/packages/vantry.xml"); }

  // Gives each case of a table an empty home folder. The tools and the defaults file are in
  // folders of their own and survive this.
  void resetHome() const {
    QDir(m_home).removeRecursively();
    QDir().mkpath(m_home);
  }

  QTemporaryDir m_homeFolder;
  QTemporaryDir m_buildsFolder;
  QTemporaryDir m_defaultsFolder;
  // Built from the path of m_defaultsFolder, which must therefore stay declared above it.
  platform::UserDefaults m_defaults{m_defaultsFolder.path() + QStringLiteral("/defaults")};
  QByteArray m_previousHome;
  QByteArray m_previousData;
  QString m_home;
  QString m_tool;
  QString m_otherTool;
};

// Creates the parent folders and replaces any earlier content. Without permissions the file keeps
// those it was created with. A failed assertion leaves only this helper, so the calling test goes
// on.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
  file.close();
  if (permissions) file.setPermissions(permissions);
}

// Every entry under `folder`, links not followed: a link as its target, a
// file as its permission bits and bytes, so that comparing two shows any
// change the user would see.
std::map<std::string, std::string> snapshot(const QString& folder) {
  std::map<std::string, std::string> entries;
  // Hidden shows leftover dot files, and System makes Qt list pipes and broken links as well;
  // without them a change to such an entry would go unseen.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Keys are relative to the folder and begin with a slash, as in "/dotfiles/vantry.desktop",
    // which a test below looks up by that name.
    std::string& entry = entries[path.mid(folder.size()).toStdString()];
    // lstat describes the link itself; stat would describe its target and fail on a broken link.
    if (::lstat(name.constData(), &info) != 0) {
      entry = "gone";
    } else if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(name.constData(), target, sizeof target);
      // readlink adds no terminating zero, so the text is cut to the length it returns; a failure
      // gives an empty target.
      entry = "link " + std::string(target, n < 0 ? 0 : size_t(n));
    } else if (S_ISREG(info.st_mode)) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      // The bits are written in octal, so a file with the permissions of kExecutable starts with
      // "file 750" and a change of mode alone makes two snapshots differ.
      entry = "file " + QByteArray::number(info.st_mode & 0777, 8).toStdString() + '\n' +
              file.readAll().toStdString();
    } else {
      // Pipes and the like are recorded by kind only, since opening one to read could block the
      // test.
      entry = S_ISDIR(info.st_mode) ? "folder" : "other";
    }
  }
  return entries;
}

// Well formed, but without the X-Vantry-Entry line, so it has to count as another program's file.
const QByteArray kOtherEntry =
    "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=text/plain;\n";
// Claims the same *.vantry names for a different type, so replacing it would take something away
// from another program.
const QByteArray kOtherTypes =
    "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-other-project\"><glob pattern=\"*.vantry\"/></mime-type>\n"
    "</mime-info>\n";
const QByteArray kUserScript = "#!/bin/sh\necho another vantry\n";
const QFile::Permissions kExecutable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

TEST_F(CommandLineToolTest, WhatLiesAtTheLinkDecidesTheStatusAndWhatInstallDoes) {
  struct Case {
    const char* name;
    std::function<void(const CommandLineToolTest&)> prepare;
    // Expected before the install, and again after an install that was refused.
    Status before;
    bool installsWithoutAsking;  // install(false) ends with the link
    bool installsWhenAllowed;    // install(true) ends with the link
  };
  // The target need not exist, which is how a case below makes a broken link. A failed assertion
  // in here ends the lambda, not the test.
  auto makeLink = [](const QString& target, const QString& at) {
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_TRUE(QFile::link(target, at));
  };
  // Three outcomes are told apart. A link to a tool named vantry, even one that is gone, is
  // replaced without asking. A user's file or a link to something else, such as /bin/sh, needs
  // permission. A folder is not replaced even with permission.
  const std::vector<Case> cases = {
      {"nothing yet, not even the folder", [](const CommandLineToolTest&) {}, Status::absent, true, true},
      {"this build's link", [&](const CommandLineToolTest& t) { makeLink(t.m_tool, t.link()); },
       Status::installed, true, true},
      {"a chain of links to this build",
       [&](const CommandLineToolTest& t) {
         // The link leads to tools/vantry and from there to the tool, so a status that looked only
         // at the first target would miss that this build is already installed.
         makeLink(t.m_tool, t.m_home + QStringLiteral("/tools/vantry"));
         makeLink(t.m_home + QStringLiteral("/tools/vantry"), t.link());
       },
       Status::installed, true, true},
      {"another build's link", [&](const CommandLineToolTest& t) { makeLink(t.m_otherTool, t.link()); },
       Status::otherBuild, true, true},
      {"a link left by a build that moved",
       [&](const CommandLineToolTest& t) { makeLink(t.m_home + QStringLiteral("/gone/vantry"), t.link()); },
       Status::otherBuild, true, true},
      {"a file of the user's",
       [](const CommandLineToolTest& t) {
         QDir().mkpath(t.bin());
         QFile file(t.link());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("#!/bin/sh\n");
       },
       Status::foreignFile, false, true},
      {"a link to something else",
       [&](const CommandLineToolTest& t) { makeLink(QStringLiteral("/bin/sh"), t.link()); },
       Status::foreignFile, false, true},
      {"a folder", [](const CommandLineToolTest& t) { QDir().mkpath(t.link()); }, Status::foreignFile, false,
       false},
  };
  for (const Case& c : cases) {
    for (const bool allowed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (allowed ? ", replacing allowed" : ""));
      resetHome();
      c.prepare(*this);
      CommandLineToolInstallation installation(m_defaults, m_tool);
      ASSERT_EQ(installation.linkPath(), link());
      EXPECT_EQ(installation.status(), c.before);
      // Empty unless a link stands there. After a refusal a link is thus compared by its target,
      // and a file or folder by its status alone.
      const QString before = QFile::symLinkTarget(link());
      const bool expectInstalled = allowed ? c.installsWhenAllowed : c.installsWithoutAsking;
      if (expectInstalled) {
        EXPECT_NO_THROW(installation.install(allowed));
        EXPECT_TRUE(installation.isInstalled());
        EXPECT_EQ(QFileInfo(link()).canonicalFilePath(), m_tool);
      } else {
        EXPECT_THROW(installation.install(allowed), CommandLineToolError);
        EXPECT_EQ(installation.status(), c.before) << "left as it was";
        EXPECT_EQ(QFile::symLinkTarget(link()), before);
      }
      // The folder may hold a single name: the new link, or whatever kept its place. A leftover
      // temporary link, hidden or not, would make it two.
      EXPECT_EQ(QDir(bin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                QFileInfo::exists(bin()) ? 1 : 0)
          << "no temporary link stays behind";
    }
  }
}

TEST_F(CommandLineToolTest, TheFolderIsASettingInsideTheHomeFolder) {
  struct Case {
    const char* name;
    QString setting;
    QString folder;
    bool installs;
  };
  QTemporaryDir outside;
  // The link is inside the home folder by name but leads to a temporary folder outside it.
  QFile::link(outside.path(), m_home + QStringLiteral("/escape"));
  // A folder is accepted by where it really lies, not by how its path begins. "~/escape/bin"
  // starts in the home folder but leaves it through a link, and for a home of /h the path
  // /h-other/bin shares the first letters without being inside.
  const std::vector<Case> cases = {
      {"a folder of the home folder", QStringLiteral("~/bin"), m_home + QStringLiteral("/bin"), true},
      {"a system folder", QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/bin"), false},
      {"a temporary folder", outside.path(), outside.path(), false},
      {"a link out of the home folder", QStringLiteral("~/escape/bin"),
       m_home + QStringLiteral("/escape/bin"), false},
      {"a name that only starts like the home folder", m_home + QStringLiteral("-other/bin"),
       m_home + QStringLiteral("-other/bin"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_defaults.setValue(CommandLineToolInstallation::kFolderKey, c.setting);
    CommandLineToolInstallation installation(m_defaults, m_tool);
    // A refused folder is still reported, with "~" written out; only install turns it down.
    EXPECT_EQ(installation.folder(), c.folder);
    if (c.installs) {
      EXPECT_NO_THROW(installation.install(false));
      EXPECT_TRUE(installation.isInstalled());
    } else {
      // Permission to replace files does not extend to folders outside the home folder, so even
      // install(true) has to throw.
      EXPECT_THROW(installation.install(true), CommandLineToolError);
      EXPECT_FALSE(QFileInfo::exists(c.folder + QStringLiteral("/vantry")));
    }
  }
  // This folder would lie beside the home folder, where its clean-up does not reach, so a refused
  // install must not have created it.
  EXPECT_FALSE(QFileInfo::exists(m_home + QStringLiteral("-other")));
}

QString execLine(const QByteArray& entry) {
  const QString text = QString::fromUtf8(entry);
  // The 6 skips the line break and "Exec=", so kOtherEntry gives "other %F". The entry must have
  // an Exec line, and not as its first line.
  const qsizetype start = text.indexOf(QStringLiteral("\nExec=")) + 6;
  return text.mid(start, text.indexOf(QLatin1Char('\n'), start) - start);
}

// What a desktop entry's Exec program stands for, read as the entry format
// says: the string escapes first, then a bare or quoted argument, then the
// doubled percent sign. The arguments after it must be the one field code.
QString execArgument(const QByteArray& entry) {
  const QString value = execLine(entry);
  QString unescaped;
  // Undoes the string escapes: a backslash is dropped and the character after it is kept, so four
  // backslashes become two.
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  const bool quoted = unescaped.startsWith(QLatin1Char('"'));
  const QChar end = quoted ? QLatin1Char('"') : QLatin1Char(' ');
  QString argument;
  qsizetype i = quoted ? 1 : 0;
  // Undoes the quoting and the percent signs in one pass. Inside quotes two backslashes become
  // one, and in either form 100%% becomes 100%. The loop stops at the closing quote, or at the
  // first space of a bare argument.
  for (; i < unescaped.size() && unescaped[i] != end; ++i) {
    if (quoted && unescaped[i] == QLatin1Char('\\')) ++i;
    if (unescaped[i] == QLatin1Char('%')) ++i;
    argument += unescaped[i];
  }
  // i still stands on the character that ended the argument, so the rest begins with the quote or
  // the space.
  EXPECT_EQ(unescaped.mid(i), quoted ? QStringLiteral("\" %F") : QStringLiteral(" %F"));
  return argument;
}

// `setting` holds variables set for the program alone.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr,
        const std::vector<std::pair<QString, QString>>& setting = {}) {
  QProcess process;
  // The desktop tools ask the running desktop's own tools when they find
  // one named; the test asks the files alone.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"}) {
    environment.remove(QLatin1String(name));
  }
  // Comes after the removals, so a caller can put back a variable that was just cleared, as the
  // xdg-open test does with XDG_CURRENT_DESKTOP.
  for (const auto& [name, value] : setting) environment.insert(name, value);
  process.setProcessEnvironment(environment);
  // Error text joins the normal output, so a failed check can print the program's complaint.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  if (output) *output = QString::fromLocal8Bit(process.readAll());
  // A crash gives -1, so it cannot pass for the success code 0 that callers expect.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST_F(CommandLineToolTest, TheDesktopGetsAnEntryAndTheComparisonTypeAndBothCountAsInstalled) {
  const QString application = m_home + QStringLiteral("/apps/Vantry");
  CommandLineToolInstallation installation(m_defaults, m_tool, application);
  ASSERT_EQ(installation.desktop().entryPath(), data() + QStringLiteral("/applications/vantry.desktop"));
  ASSERT_EQ(installation.desktop().typesPath(), data() + QStringLiteral("/mime/packages/vantry.xml"));
  EXPECT_FALSE(installation.isInstalled());
  ASSERT_NO_THROW(installation.install(false));
  EXPECT_TRUE(installation.isInstalled());

  QString output;
  EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), {installation.desktop().entryPath()}, &output), 0)
      << output.toStdString();
  EXPECT_EQ(execArgument(installation.desktop().entryBytes()), application);
  EXPECT_TRUE(QString::fromUtf8(installation.desktop().entryBytes())
                  .contains(QStringLiteral("\nMimeType=application/x-vantry-comparison;\n")));
  // The icon is Vantry's own, beside the documents of the application's copy.
  EXPECT_TRUE(QString::fromUtf8(installation.desktop().entryBytes())
                  .contains(QStringLiteral("\nIcon=") + m_home +
                            QStringLiteral("/share/vantry/com.quendar.Vantry.svg\n")));
  // The application path used above has no file behind it, so the test program's own path is used
  // to check that an icon really exists. The path is derived by going up from the application's
  // folder: apps/Vantry leads to share/vantry beside apps.
  const DesktopIntegration running(QCoreApplication::applicationFilePath());
  EXPECT_TRUE(QFileInfo(running.iconPath()).isFile()) << running.iconPath().toStdString();
  // The desktop took both in: the type opens with this entry, and the type
  // database knows the name. The type tools call every folder a folder, so
  // the name's type is asked of a file of that name.
  EXPECT_EQ(run(QStringLiteral("update-mime-database"), {data() + QStringLiteral("/mime")}, &output), 0)
      << output.toStdString();
  EXPECT_EQ(run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"),
                 QStringLiteral("application/x-vantry-comparison")},
                &output),
            0);
  EXPECT_EQ(output.trimmed(), QStringLiteral("vantry.desktop"));
  // The file is empty, so only its name can tell its type.
  QFile named(m_home + QStringLiteral("/Saved.vantry"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.close();
  EXPECT_EQ(run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("filetype"), named.fileName()}, &output),
            0);
  EXPECT_EQ(output.trimmed(), QStringLiteral("application/x-vantry-comparison"));
  // A plain folder stays the file manager's.
  run(QStringLiteral("xdg-mime"),
      {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")}, &output);
  EXPECT_NE(output.trimmed(), QStringLiteral("vantry.desktop"));

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases run one after another in the same home folder. Each spoils one part of the finished
  // install, and the repair at the end of the loop is the starting point of the next.
  const std::vector<Case> cases = {
      {"another build's entry",
       [&] {
         // The same tool with another application path: the link stays right, while the entry now
         // starts a different program.
         CommandLineToolInstallation other(m_defaults, m_tool, m_home + QStringLiteral("/elsewhere/Vantry"));
         other.install(false);
       }},
      {"no file type", [&] { QFile::remove(installation.desktop().typesPath()); }},
      {"no entry", [&] { QFile::remove(installation.desktop().entryPath()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(installation.status(), Status::installed) << "the link alone is still this build's";
    EXPECT_FALSE(installation.isInstalled());
    // Repairing the entry or the type is no replacement of a stranger's file, so it must work
    // without permission.
    ASSERT_NO_THROW(installation.install(false));
    EXPECT_TRUE(installation.isInstalled());
  }
}

TEST_F(CommandLineToolTest, AnApplicationPathOfAnyCharactersStartsThatApplication) {
  // Each name has characters that mean something to the entry format or to a shell: quotes, a
  // dollar sign, backticks, a backslash, field codes such as %F, a semicolon and a hash. Letters
  // outside ASCII must come through too.
  const std::vector<QString> names = {
      QStringLiteral("Vantry"),           QStringLiteral("my apps/Vantry"),
      QStringLiteral("a \"quoted\" one"), QStringLiteral("cost $HOME `id`"),
      QStringLiteral("back\\slash"),      QStringLiteral("100% sure %F %u"),
      QStringLiteral("semi;colon #hash"), QStringLiteral("caf\u00e9 \u6f22\u5b57"),
  };
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString application = m_home + QStringLiteral("/apps/") + name;
    CommandLineToolInstallation installation(m_defaults, m_tool, application);
    ASSERT_NO_THROW(installation.install(false));
    // Reading the entry back must give the very path that went in. The validator below accepts any
    // well-formed entry, so it would not notice a path that had been changed.
    EXPECT_EQ(execArgument(installation.desktop().entryBytes()), application);
    QString output;
    EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), {installation.desktop().entryPath()}, &output), 0)
        << output.toStdString();
  }
}

TEST_F(CommandLineToolTest, TheExecLineIsBareUnlessThePathHoldsAReservedCharacter) {
  struct Case {
    const char* name;
    QString application;
    QString exec;
  };
  const QString apps = m_home + QStringLiteral("/apps");
  // A backslash in the path is doubled for the quoting and doubled again for the string, so one
  // becomes four in the file; the literal below shows eight because C++ needs two for each. A
  // percent sign is only doubled, so 100% becomes 100%% without quotes.
  const std::vector<Case> cases = {
      {"a plain path", apps + QStringLiteral("/Vantry"), apps + QStringLiteral("/Vantry %F")},
      {"a space", apps + QStringLiteral("/my apps/Vantry"),
       QLatin1Char('"') + apps + QStringLiteral("/my apps/Vantry\" %F")},
      {"a backslash, escaped for the quoting and then for the string",
       apps + QStringLiteral("/back\\slash/Vantry"),
       QLatin1Char('"') + apps + QStringLiteral("/back\\\\\\\\slash/Vantry\" %F")},
      {"a percent sign, which needs no quoting", apps + QStringLiteral("/100%/Vantry"),
       apps + QStringLiteral("/100%%/Vantry %F")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesktopIntegration desktop(c.application);
    EXPECT_EQ(execLine(desktop.entryBytes()), c.exec);
    EXPECT_EQ(execArgument(desktop.entryBytes()), c.application);
  }
}

TEST_F(CommandLineToolTest, TheGenericOpenerStartsTheApplicationWithASavedComparison) {
  // Installing does not need these programs to be present, but this test does, so it is skipped
  // where one is missing.
  for (const char* tool : {"xdg-open", "xdg-mime", "update-mime-database", "update-desktop-database"}) {
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed";
  }
  // Stands in for the application: writes down what it was started with.
  const QString application = m_home + QStringLiteral("/apps/Vantry");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(application).path()));
  // The script writes each argument on its own line, into a file named after the script with
  // ".arguments" added.
  ASSERT_TRUE(
      vantry::test::writeExecutable(application, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\n"));
  CommandLineToolInstallation installation(m_defaults, m_tool, application);
  ASSERT_NO_THROW(installation.install(false));
  const QString saved = m_home + QStringLiteral("/Saved.vantry");
  writeFile(saved, {});

  // Without a desktop of its own, xdg-open reads the entry itself.
  QString output;
  // run() clears the variables that name a desktop, and these are added afterwards. DISPLAY only
  // has to be set for xdg-open to look for a graphical program; the script opens no window.
  EXPECT_EQ(run(QStringLiteral("xdg-open"), {saved}, &output,
                {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic")},
                 {QStringLiteral("DISPLAY"), QStringLiteral(":0")}}),
            0)
      << output.toStdString();
  QFile arguments(application + QStringLiteral(".arguments"));
  ASSERT_TRUE(arguments.open(QIODevice::ReadOnly)) << "the application was not started";
  // One line and nothing more: the entry's %F was replaced by the saved file, and no other
  // argument was added.
  EXPECT_EQ(arguments.readAll(), QFile::encodeName(saved) + '\n');
}

TEST_F(CommandLineToolTest, ADesktopFileOfAnotherProgramIsReplacedOnlyWhenTheUserAgrees) {
  struct Case {
    const char* name;
    std::function<void(const CommandLineToolTest&)> prepare;
    // The paths that must be reported as foreign, in the order foreignFiles() gives them: link,
    // file type, entry. They are kept as pointers to the fixture's methods because the table is
    // shared by every case.
    std::vector<QString (CommandLineToolTest::*)() const> foreign;
  };
  const QString application = m_home + QStringLiteral("/apps/Vantry");
  const DesktopIntegration ours(application);
  const QString elsewhere = m_home + QStringLiteral("/dotfiles/vantry.desktop");
  const std::vector<Case> cases = {
      {"another program's entry",
       [](const CommandLineToolTest& t) { writeFile(t.entry(), kOtherEntry); },
       {&CommandLineToolTest::entry}},
      {"an entry with the marker outside its main group",
       [](const CommandLineToolTest& t) {
         // The marker is there, but in the group of an action. Only one in the main group makes an
         // entry ours.
         writeFile(t.entry(), kOtherEntry + "\n[Desktop Action Open]\nName=Open\nX-Vantry-Entry=true\n");
       },
       {&CommandLineToolTest::entry}},
      {"another program's file type",
       [](const CommandLineToolTest& t) { writeFile(t.types(), kOtherTypes); },
       {&CommandLineToolTest::types}},
      {"a file type declaring another type beside the comparison's",
       [](const CommandLineToolTest& t) {
         // Starts from our own declaration and adds a second type. Replacing the file would lose
         // that type, so it no longer counts as ours.
         QByteArray both = DesktopIntegration::typesBytes();
         both.replace("</mime-info>", "  <mime-type type=\"text/x-other\"/>\n</mime-info>");
         writeFile(t.types(), both);
       },
       {&CommandLineToolTest::types}},
      {"a link, even to an entry of ours",
       [&](const CommandLineToolTest& t) {
         // The content is ours but the link is not: the user may keep the entry among files of
         // their own, so replacing the link needs permission.
         writeFile(elsewhere, ours.entryBytes());
         QDir().mkpath(QFileInfo(t.entry()).path());
         ASSERT_TRUE(QFile::link(elsewhere, t.entry()));
       },
       {&CommandLineToolTest::entry}},
      {"the user's tool and another program's entry and type",
       [](const CommandLineToolTest& t) {
         writeFile(t.link(), kUserScript, kExecutable);
         writeFile(t.entry(), kOtherEntry);
         writeFile(t.types(), kOtherTypes);
       },
       {&CommandLineToolTest::link, &CommandLineToolTest::types, &CommandLineToolTest::entry}},
      {"another build's entry and an older file type of ours",
       [](const CommandLineToolTest& t) {
         // Written for an older application path, yet still recognised as ours, so an update goes
         // through without a question.
         writeFile(t.entry(), DesktopIntegration(t.m_home + QStringLiteral("/old/Vantry")).entryBytes());
         writeFile(t.types(),
                   QByteArray(DesktopIntegration::typesBytes()).replace("Vantry comparison", "Old"));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetHome();
    c.prepare(*this);
    CommandLineToolInstallation installation(m_defaults, m_tool, application);
    QStringList foreign;
    for (const auto path : c.foreign) foreign.append((this->*path)());
    EXPECT_EQ(installation.foreignFiles(), foreign);
    const auto before = snapshot(m_home);
    if (foreign.isEmpty()) {
      EXPECT_NO_THROW(installation.install(false));
    } else {
      EXPECT_THROW(installation.install(false), CommandLineToolError);
      EXPECT_EQ(snapshot(m_home), before) << "nothing is written, not even the link";
      // Nothing but the permission has changed since the refusal, so the permission alone must
      // decide.
      EXPECT_NO_THROW(installation.install(true));
    }
    EXPECT_TRUE(installation.isInstalled());
    EXPECT_TRUE(installation.foreignFiles().isEmpty());
    // Holds only for the case with the linked entry. Writing through the link would change the
    // user's file in dotfiles, so that file must be the same afterwards.
    if (before.count("/dotfiles/vantry.desktop")) {
      EXPECT_EQ(snapshot(m_home)["/dotfiles/vantry.desktop"], before.at("/dotfiles/vantry.desktop"))
          << "the link is replaced, not followed";
    }
  }
}

TEST_F(CommandLineToolTest, AFailedStepPutsBackWhatTheStepsBeforeItReplaced) {
  struct Prepared {
    const char* name;
    std::function<void(const CommandLineToolTest&)> prepare;
  };
  const std::vector<Prepared> states = {
      {"nothing there, not even the folders", [](const CommandLineToolTest&) {}},
      {"other programs' files",
       [](const CommandLineToolTest& t) {
         writeFile(t.link(), kUserScript, kExecutable);
         writeFile(t.entry(), kOtherEntry);
         writeFile(t.types(), kOtherTypes);
       }},
      {"another build's link, entry and type",
       [](const CommandLineToolTest& t) {
         QDir().mkpath(t.bin());
         ASSERT_TRUE(QFile::link(t.m_otherTool, t.link()));
         writeFile(t.entry(), DesktopIntegration(t.m_home + QStringLiteral("/old/Vantry")).entryBytes());
         writeFile(t.types(),
                   QByteArray(DesktopIntegration::typesBytes()).replace("Vantry comparison", "Old"));
       }},
  };
  for (const Prepared& state : states) {
    // Each of the two desktop files fails in turn, so that undoing is tried with different steps
    // already done.
    for (const char* failing : {"vantry.xml", "vantry.desktop"}) {
      SCOPED_TRACE(std::string(state.name) + ", failing at " + failing);
      resetHome();
      state.prepare(*this);
      const auto before = snapshot(m_home);
      CommandLineToolInstallation installation(m_defaults, m_tool);
      platform::FileWriter::SystemCalls calls;
      // Looks only at the destination name. A rename to the chosen file fails as if the disk were
      // full, and every other one goes to the real call.
      calls.rename = [failing](const char* from, const char* to) {
        if (QByteArray(to).endsWith(failing)) {
          errno = ENOSPC;
          return -1;
        }
        return ::rename(from, to);
      };
      const platform::FileWriter::ScopedSystemCalls scope(calls);
      try {
        installation.install(true);
        // Reached only if install does not throw, which would leave the test without a failure to
        // look at.
        ADD_FAILURE() << "installed";
      } catch (const CommandLineToolError& error) {
        // The message has to name the file that could not be written.
        EXPECT_TRUE(error.description().contains(QLatin1String(failing))) << error.what();
      }
      // Compares folders, link targets, permissions and contents. In the case that starts with
      // nothing, folders created on the way must be gone again too.
      EXPECT_EQ(snapshot(m_home), before);
    }
  }
}

TEST_F(CommandLineToolTest, ATargetThatCannotBeWrittenStopsTheInstallBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const CommandLineToolTest&)> prepare;
  };
  // Each target is blocked by something an install does not replace, with or without permission. A
  // plain file at mime, for one, leaves no place for mime/packages below it.
  const std::vector<Case> cases = {
      {"a folder at the entry", [](const CommandLineToolTest& t) { QDir().mkpath(t.entry()); }},
      {"a folder at the file type", [](const CommandLineToolTest& t) { QDir().mkpath(t.types()); }},
      {"a file where the file type's folder goes",
       [](const CommandLineToolTest& t) { writeFile(t.data() + QStringLiteral("/mime"), "a note\n"); }},
      {"a pipe at the entry",
       [](const CommandLineToolTest& t) {
         QDir().mkpath(QFileInfo(t.entry()).path());
         ASSERT_EQ(::mkfifo(QFile::encodeName(t.entry()).constData(), 0600), 0);
       }},
      {"a folder at the entry behind the user's tool",
       [](const CommandLineToolTest& t) {
         // On its own the user's tool would lead to a question. With a folder at the entry the
         // install fails whatever the answer, so nothing may be listed as foreign.
         writeFile(t.link(), kUserScript, kExecutable);
         QDir().mkpath(t.entry());
       }},
  };
  for (const Case& c : cases) {
    for (const bool allowed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (allowed ? ", replacing allowed" : ""));
      resetHome();
      c.prepare(*this);
      const auto before = snapshot(m_home);
      CommandLineToolInstallation installation(m_defaults, m_tool);
      EXPECT_TRUE(installation.foreignFiles().isEmpty()) << "no answer would help";
      EXPECT_THROW(installation.install(allowed), CommandLineToolError);
      EXPECT_EQ(snapshot(m_home), before);
    }
  }
}

TEST_F(CommandLineToolTest, ARefusedDesktopFolderOrPathWritesNothing) {
  struct Case {
    const char* name;
    QString dataFolder;
    QString application;
  };
  QTemporaryDir outside;
  QDir().mkpath(data() + QStringLiteral("/mime"));
  // The data folder itself is in order; it is the packages folder below it that leads elsewhere,
  // so checking the top folder alone would not be enough.
  QFile::link(outside.path(), data() + QStringLiteral("/mime/packages"));
  const std::vector<Case> cases = {
      {"a file type folder that leads out of the data folder", data(), m_home + QStringLiteral("/Vantry")},
      {"a path with a line break", data(), m_home + QStringLiteral("/a\nb/Vantry")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("XDG_DATA_HOME", QFile::encodeName(c.dataFolder));
    CommandLineToolInstallation installation(m_defaults, m_tool, c.application);
    EXPECT_THROW(installation.install(true), CommandLineToolError);
    // The link is part of the same install, so a refusal over the desktop files must leave it out
    // as well.
    EXPECT_EQ(installation.status(), Status::absent) << "no link without its entry";
    EXPECT_FALSE(QFileInfo::exists(installation.desktop().entryPath()));
    EXPECT_FALSE(QFileInfo::exists(installation.desktop().typesPath()));
  }
}

// The data folder is the user's choice, inside the home folder or not; a
// relative one is no choice.
TEST_F(CommandLineToolTest, TheDesktopFilesGoWhereTheDataFolderIsSet) {
  QTemporaryDir outside;
  const QString elsewhere = QFileInfo(outside.path()).canonicalFilePath() + QStringLiteral("/share");
  QDir().mkpath(m_home + QStringLiteral("/data"));
  // The target does not exist yet; the loop creates it before each install.
  QFile::link(elsewhere, m_home + QStringLiteral("/data/linked"));
  struct Case {
    const char* name;
    QByteArray setting;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"a folder outside the home folder", QFile::encodeName(elsewhere), elsewhere},
      {"a link out of the home folder", QFile::encodeName(m_home + QStringLiteral("/data/linked")),
       m_home + QStringLiteral("/data/linked")},
      {"a relative folder", "relative/share", data()},
      {"unset", {}, data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both places an install could write to are emptied first, so that files found afterwards come
    // from this case and not from the one before.
    QDir(elsewhere).removeRecursively();
    QDir().mkpath(elsewhere);
    QDir(data()).removeRecursively();
    // The case named "unset" has a null byte array, which removes the variable instead of setting
    // it to an empty value.
    if (c.setting.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", c.setting);
    }
    CommandLineToolInstallation installation(m_defaults, m_tool, m_home + QStringLiteral("/Vantry"));
    EXPECT_EQ(installation.desktop().dataFolder(), c.expected);
    // Caught here so that a failure shows the error's own description.
    try {
      installation.install(false);
    } catch (const CommandLineToolError& error) {
      ADD_FAILURE() << error.description().toStdString();
    }
    EXPECT_TRUE(installation.isInstalled());
    EXPECT_TRUE(QFileInfo::exists(c.expected + QStringLiteral("/applications/vantry.desktop")));
    EXPECT_TRUE(QFileInfo::exists(c.expected + QStringLiteral("/mime/packages/vantry.xml")));
    // The loop clears only the data folders, so the link is removed here for the next case to
    // start without one.
    QFile::remove(link());
  }
}

TEST_F(CommandLineToolTest, ADataFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  QTemporaryDir outside;
  const QString theirs = QFileInfo(outside.path()).canonicalFilePath() + QStringLiteral("/theirs");
  ASSERT_TRUE(QDir().mkpath(theirs));
  ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 54321, 54321), 0);
  // The share folder does not exist, so its owner cannot be asked; the refusal has to come from
  // the folder above it, which belongs to someone else.
  qputenv("XDG_DATA_HOME", QFile::encodeName(theirs + QStringLiteral("/share")));
  CommandLineToolInstallation installation(m_defaults, m_tool, m_home + QStringLiteral("/Vantry"));
  bool refused = false;
  try {
    installation.desktop().check();
  } catch (const CommandLineToolError& error) {
    // Looks for the reason in the text, so that a refusal on other grounds does not pass.
    refused = error.description().contains(QStringLiteral("another user"));
  }
  EXPECT_TRUE(refused);
}

// A copy installed by its package or by the install target came with its
// command and desktop entry: nothing is written beside them in the home
// folder, whatever stands there.
TEST_F(CommandLineToolTest, AnInstalledCopyWritesNothingIntoTheHomeFolder) {
  const QString prefix = QFileInfo(m_buildsFolder.path()).canonicalFilePath() + QStringLiteral("/prefix");
  // The folder names come from ProgramLayout, so the files lie in the layout by which an installed
  // copy is recognised. Their content does not matter here and is left empty.
  const QString tool =
      prefix + QLatin1Char('/') + platform::ProgramLayout::binFolderName() + QStringLiteral("/vantry");
  const QString application =
      prefix + QLatin1Char('/') + platform::ProgramLayout::programFolderName() + QStringLiteral("/Vantry");
  writeFile(tool, {}, kExecutable);
  writeFile(application, {}, kExecutable);
  for (const bool userFile : {false, true}) {
    SCOPED_TRACE(userFile ? "a file of the user's at the link" : "an empty home folder");
    resetHome();
    if (userFile) writeFile(link(), kUserScript, kExecutable);
    const auto before = snapshot(m_home);
    CommandLineToolInstallation installation(m_defaults, tool, application);
    EXPECT_TRUE(installation.isInstalledCopy());
    EXPECT_TRUE(installation.isInstalled()) << "the installed tool counts as installed";
    EXPECT_TRUE(installation.foreignFiles().isEmpty());
    for (const bool replace : {false, true}) {
      try {
        installation.install(replace);
        ADD_FAILURE() << "an installed copy installed its tool again";
      } catch (const CommandLineToolError& error) {
        // The error must name the tool that is already installed, so that the user learns where it
        // is.
        EXPECT_TRUE(error.description().contains(tool)) << error.description().toStdString();
      }
    }
    EXPECT_EQ(snapshot(m_home), before);
  }
  // Without its tool, the installed copy is not installed, and still writes
  // nothing.
  ASSERT_TRUE(QFile::remove(tool));
  // With its tool removed it still counts as an installed copy, so that follows from where the
  // files would lie and not from the tool being there.
  CommandLineToolInstallation installation(m_defaults, tool, application);
  EXPECT_TRUE(installation.isInstalledCopy());
  EXPECT_FALSE(installation.isInstalled());
  EXPECT_THROW(installation.install(true), CommandLineToolError);
}

TEST_F(CommandLineToolTest, ThePanelInstallsAsksAndCancels) {
  struct Case {
    const char* name;
    bool userFile;
    bool otherEntry;
    // Button numbers in the order the alerts appear. On the first alert 0 installs and 1 cancels;
    // on the second 0 replaces and 1 keeps. When the answers run out, the alert's default button
    // counts.
    std::deque<int> answers;
    bool installed;
    bool welcome;
    std::size_t alerts;
  };
  // Cancelling the first alert with no document open brings up the welcome window; keeping a file
  // at the second does not. With two foreign files there are still only two alerts, because one
  // question covers both.
  const std::vector<Case> cases = {
      {"install", false, false, {0}, true, false, 1},
      {"cancel with no document open", false, false, {1}, false, true, 1},
      {"install over a file of the user's, replacing it", true, false, {0, 0}, true, false, 2},
      {"install over a file of the user's, keeping it", true, false, {0, 1}, false, false, 2},
      {"install over another program's entry, keeping it", false, true, {0, 1}, false, false, 2},
      {"install over another program's entry, taking the default", false, true, {0}, false, false, 2},
      {"one answer for the user's file and another program's entry", true, true, {0, 0}, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetHome();
    if (c.userFile) writeFile(link(), kUserScript, kExecutable);
    if (c.otherEntry) writeFile(entry(), kOtherEntry);
    // The application may keep files of its own in the home folder.
    auto userFiles = [&] { return std::pair{snapshot(bin()), snapshot(QFileInfo(entry()).path())}; };
    const auto before = userFiles();
    test::ControllerFixture fixture;
    vantry::test::ScriptedAlerts alerts;
    alerts.answers = c.answers;
    AppDelegate delegate(*fixture.controller);
    // A folder left in the standard defaults could send the link somewhere other than link().
    platform::UserDefaults::standard().remove(CommandLineToolInstallation::kFolderKey);
    delegate.installCommandLineTool();
    EXPECT_EQ(alerts.shown.size(), c.alerts);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.front().buttons.size(), 2);
    EXPECT_EQ(delegate.isCommandLineToolInstalled(), c.installed);
    if (c.installed) {
      EXPECT_EQ(QFileInfo(link()).canonicalFilePath(),
                QFileInfo(delegate.commandLineTool().toolPath()).canonicalFilePath());
    }
    if (c.userFile || c.otherEntry) {
      // The second alert is read by index below, so the test has to stop here if it did not
      // appear.
      ASSERT_EQ(alerts.shown.size(), 2u);
      const QString question = alerts.shown[1].messageText;
      // The question must name the files that would be replaced and leave out the others.
      EXPECT_EQ(question.contains(link()), c.userFile) << question.toStdString();
      EXPECT_EQ(question.contains(entry()), c.otherEntry) << question.toStdString();
      // Cancel is the default, so an answer given without thought keeps the user's files.
      EXPECT_EQ(alerts.shown[1].buttons.value(alerts.shown[1].defaultButton), QStringLiteral("Cancel"));
      if (!c.installed) {
        EXPECT_EQ(userFiles(), before) << "what the user keeps stays as it was";
      }
    }
    EXPECT_EQ(delegate.welcomeWindow() != nullptr, c.welcome);
  }
}

}  // namespace
