#include "app/shell/AppDelegate.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry::app;
using Status = CommandLineToolInstallation::Status;

namespace {

// A home folder of the test's own, with two builds' tools outside it.
class CommandLineToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_previousHome = qgetenv("HOME");
    m_previousData = qgetenv("XDG_DATA_HOME");
    m_home = QFileInfo(m_homeFolder.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(m_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    const QString builds = QFileInfo(m_buildsFolder.path()).canonicalFilePath();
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

  QString bin() const { return m_home + QStringLiteral("/.local/bin"); }
  QString data() const { return m_home + QStringLiteral("/.local/share"); }
  QString link() const { return bin() + QStringLiteral("/vantry"); }

  QTemporaryDir m_homeFolder;
  QTemporaryDir m_buildsFolder;
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults m_defaults{m_defaultsFolder.path() + QStringLiteral("/defaults")};
  QByteArray m_previousHome;
  QByteArray m_previousData;
  QString m_home;
  QString m_tool;
  QString m_otherTool;
};

TEST_F(CommandLineToolTest, WhatLiesAtTheLinkDecidesTheStatusAndWhatInstallDoes) {
  struct Case {
    const char* name;
    std::function<void(const CommandLineToolTest&)> prepare;
    Status before;
    bool installsWithoutAsking;  // install(false) ends with the link
    bool installsWhenAllowed;    // install(true) ends with the link
  };
  auto makeLink = [](const QString& target, const QString& at) {
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_TRUE(QFile::link(target, at));
  };
  const std::vector<Case> cases = {
      {"nothing yet, not even the folder", [](const CommandLineToolTest&) {}, Status::absent, true, true},
      {"this build's link", [&](const CommandLineToolTest& t) { makeLink(t.m_tool, t.link()); },
       Status::installed, true, true},
      {"a chain of links to this build",
       [&](const CommandLineToolTest& t) {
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
      QDir(m_home).removeRecursively();
      QDir().mkpath(m_home);
      c.prepare(*this);
      CommandLineToolInstallation installation(m_defaults, m_tool);
      ASSERT_EQ(installation.linkPath(), link());
      EXPECT_EQ(installation.status(), c.before);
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
  QFile::link(outside.path(), m_home + QStringLiteral("/escape"));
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
    EXPECT_EQ(installation.folder(), c.folder);
    if (c.installs) {
      EXPECT_NO_THROW(installation.install(false));
      EXPECT_TRUE(installation.isInstalled());
    } else {
      EXPECT_THROW(installation.install(true), CommandLineToolError);
      EXPECT_FALSE(QFileInfo::exists(c.folder + QStringLiteral("/vantry")));
    }
  }
  EXPECT_FALSE(QFileInfo::exists(m_home + QStringLiteral("-other")));
}

// What a desktop entry's Exec argument stands for: the format's string
// escapes first, then the quoting, then the doubled percent sign.
QString execArgument(const QByteArray& entry) {
  const QString text = QString::fromUtf8(entry);
  const qsizetype start = text.indexOf(QStringLiteral("\nExec=")) + 6;
  const QString value = text.mid(start, text.indexOf(QLatin1Char('\n'), start) - start);
  QString unescaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  EXPECT_TRUE(unescaped.startsWith(QLatin1Char('"'))) << unescaped.toStdString();
  QString argument;
  qsizetype i = 1;
  for (; i < unescaped.size() && unescaped[i] != QLatin1Char('"'); ++i) {
    if (unescaped[i] == QLatin1Char('\\')) ++i;
    if (unescaped[i] == QLatin1Char('%')) ++i;
    argument += unescaped[i];
  }
  EXPECT_EQ(unescaped.mid(i), QStringLiteral("\" %F"));
  return argument;
}

int run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
  QProcess process;
  // The desktop tools ask the running desktop's own tools when they find
  // one named; the test asks the files alone.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"}) {
    environment.remove(QLatin1String(name));
  }
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  if (output) *output = QString::fromLocal8Bit(process.readAll());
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
                  .contains(QStringLiteral("\nMimeType=inode/directory;application/x-vantry-comparison;\n")));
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
  QFile named(m_home + QStringLiteral("/Saved.vantry"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.close();
  EXPECT_EQ(run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("filetype"), named.fileName()}, &output),
            0);
  EXPECT_EQ(output.trimmed(), QStringLiteral("application/x-vantry-comparison"));

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"another build's entry",
       [&] {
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
    ASSERT_NO_THROW(installation.install(false));
    EXPECT_TRUE(installation.isInstalled());
  }
}

TEST_F(CommandLineToolTest, AnApplicationPathOfAnyCharactersStartsThatApplication) {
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
    EXPECT_EQ(execArgument(installation.desktop().entryBytes()), application);
    QString output;
    EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), {installation.desktop().entryPath()}, &output), 0)
        << output.toStdString();
  }
}

TEST_F(CommandLineToolTest, ARefusedDesktopFolderOrPathWritesNothing) {
  struct Case {
    const char* name;
    QString dataFolder;
    QString application;
  };
  QTemporaryDir outside;
  const std::vector<Case> cases = {
      {"a data folder outside the home folder", outside.path(), m_home + QStringLiteral("/Vantry")},
      {"a path with a line break", data(), m_home + QStringLiteral("/a\nb/Vantry")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("XDG_DATA_HOME", QFile::encodeName(c.dataFolder));
    CommandLineToolInstallation installation(m_defaults, m_tool, c.application);
    EXPECT_THROW(installation.install(true), CommandLineToolError);
    EXPECT_EQ(installation.status(), Status::absent) << "no link without its entry";
    EXPECT_FALSE(QFileInfo::exists(installation.desktop().entryPath()));
    EXPECT_FALSE(QFileInfo::exists(installation.desktop().typesPath()));
  }
}

TEST_F(CommandLineToolTest, ThePanelInstallsAsksAndCancels) {
  struct Case {
    const char* name;
    bool userFile;
    std::deque<int> answers;
    bool installed;
    bool welcome;
    std::size_t alerts;
  };
  const std::vector<Case> cases = {
      {"install", false, {0}, true, false, 1},
      {"cancel with no document open", false, {1}, false, true, 1},
      {"install over a file of the user's, replacing it", true, {0, 0}, true, false, 2},
      {"install over a file of the user's, keeping it", true, {0, 1}, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(m_home).removeRecursively();
    QDir().mkpath(m_home);
    if (c.userFile) {
      QDir().mkpath(bin());
      QFile file(link());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    test::ControllerFixture fixture;
    vantry::test::ScriptedAlerts alerts;
    alerts.answers = c.answers;
    AppDelegate delegate(*fixture.controller);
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
    if (c.userFile && !c.installed) {
      EXPECT_FALSE(QFileInfo(link()).isSymLink()) << "the user's file stays";
    }
    EXPECT_EQ(delegate.welcomeWindow() != nullptr, c.welcome);
  }
}

}  // namespace
