#include "app/shell/AppDelegate.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    m_home = QFileInfo(m_homeFolder.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(m_home));
    const QString builds = QFileInfo(m_buildsFolder.path()).canonicalFilePath();
    for (const char* build : {"this", "other"}) {
      QDir(builds).mkpath(QLatin1String(build));
      QFile tool(builds + QLatin1Char('/') + QLatin1String(build) + QStringLiteral("/vantry"));
      ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    }
    m_tool = builds + QStringLiteral("/this/vantry");
    m_otherTool = builds + QStringLiteral("/other/vantry");
  }
  void TearDown() override { qputenv("HOME", m_previousHome); }

  QString bin() const { return m_home + QStringLiteral("/.local/bin"); }
  QString link() const { return bin() + QStringLiteral("/vantry"); }

  QTemporaryDir m_homeFolder;
  QTemporaryDir m_buildsFolder;
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults m_defaults{m_defaultsFolder.path() + QStringLiteral("/defaults")};
  QByteArray m_previousHome;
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
