/*
 * Checks three parts of the software update: the address and parameters of the feed, the answer to
 * a user's check from the menu, and the way the origin of a running copy is worked out. The feed
 * tests share a fixture with its own settings and tool file, and change those between calls, so
 * the results must follow the current settings. The menu test runs the real command with recorded
 * alerts and workspace, and the origin test compares program paths with package records and
 * folders it builds in a temporary directory.
 */
#include "app/repository/ConflictListModel.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "app/shell/MainMenu.h"
#include "app/shell/SoftwareUpdate.h"
#include "platform/ProgramLayout.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace vantry::app;
using Parameter = SoftwareUpdate::FeedParameter;

namespace {

// Settings of the test's own and a tool whose link goes into a folder of
// the test's own, inside the home folder where links may go.
class SoftwareUpdateTest : public ::testing::Test {
 protected:
  SoftwareUpdateTest() {
    // Opening for writing creates an empty file at the tool's path, which gives the link a target
    // that exists. The link folder is set here too, before any test asks for linkPath().
    QFile built(tool);
    EXPECT_TRUE(built.open(QIODevice::WriteOnly));
    defaults.setValue(CommandLineToolInstallation::kFolderKey, links.path());
  }

  // The order of these members matters: the paths of the tool and the settings come from this
  // folder, and the update object is built on the settings and the installation. Destruction runs
  // in reverse, so the folder is removed after its users are gone.
  QTemporaryDir folder;
  QTemporaryDir links{QDir::homePath() + QStringLiteral("/links-XXXXXX")};
  QString tool = folder.filePath(QStringLiteral("vantry"));
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
  CommandLineToolInstallation commandLineTool{defaults, tool};
  SoftwareUpdate update{defaults, commandLineTool};
};

TEST_F(SoftwareUpdateTest, TheFeedHearsTheResolvesAndTheToolOnlyWithTheSystemProfile) {
  struct Case {
    const char* name;
    bool optedOut;
    std::optional<qint64> resolves;  // none: never counted
    bool installed;
    std::vector<Parameter> expected;
  };
  // The four strings are a key and its value, then the readable label and the readable value.
  const Parameter missing{QStringLiteral("vantry"), QStringLiteral("Bad"), QStringLiteral("CLI tool status"),
                          QStringLiteral("Missing or wrong target")};
  const Parameter installed{QStringLiteral("vantry"), QStringLiteral("OK"), QStringLiteral("CLI tool status"),
                            QStringLiteral("OK")};
  const auto resolved = [](const char* value, const char* display) {
    return Parameter{QStringLiteral("resolveCount"), QLatin1String(value),
                     QStringLiteral("Number of file resolves"), QLatin1String(display)};
  };
  // The expected lists are ordered: the resolve count comes first, then the tool status. The first
  // case has both a count and an installed tool, so only the opt-out can account for its empty
  // list.
  const std::vector<Case> cases = {
      {"opted out: nothing is sent", true, 4, true, {}},
      {"never counted: zero times", false, std::nullopt, false, {resolved("0", "Resolved 0 times"), missing}},
      {"once: the singular", false, 1, false, {resolved("1", "Resolved 1 time"), missing}},
      {"twice, with the tool installed", false, 2, true, {resolved("2", "Resolved 2 times"), installed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaults.setValue(SoftwareUpdate::kOptOutKey, c.optedOut);
    // All cases share one settings file, so a case without a count must remove the key. Otherwise
    // the 4 stored by the first case would show up in the second, which expects 0.
    if (c.resolves)
      defaults.setValue(vantry::ConflictListModel::kResolveCountKey, *c.resolves);
    else
      defaults.remove(vantry::ConflictListModel::kResolveCountKey);
    // Takes away the link an earlier case may have left; if there is none, the call just returns
    // false. The assertion below then confirms the starting state before the parameters are
    // compared.
    QFile::remove(commandLineTool.linkPath());
    if (c.installed) commandLineTool.install(false);
    ASSERT_EQ(commandLineTool.isInstalled(), c.installed);
    EXPECT_EQ(update.sendsSystemProfile(), !c.optedOut);
    EXPECT_EQ(update.feedParameters(update.sendsSystemProfile()), c.expected);
  }
}

TEST_F(SoftwareUpdateTest, TheFeedIsOnTheHostOfTheSettings) {
  EXPECT_EQ(update.feedAddress(), QStringLiteral("https://updates.quendar.com/vantry"));
  // The same update object must pick up the new host, so the address is worked out at each call.
  // Only the host changes; the scheme and the path stay.
  defaults.setValue(SoftwareUpdate::kFeedHostKey, QStringLiteral("feed.example.org"));
  EXPECT_EQ(update.feedAddress(), QStringLiteral("https://feed.example.org/vantry"));
}

// The user's Check for Updates… from the menus, in a copy that runs from
// its build folder, as the tests do.
TEST(SoftwareUpdateCheck, ABuildFromSourceIsToldToBuildANewerSource) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  QMainWindow window;
  QMenuBar* bar = MainMenu::install(&window);
  ASSERT_NE(bar, nullptr);
  QAction* check = nullptr;
  // Looks one level deep, at the items directly in each menu of the bar, and identifies the
  // command by its identifier rather than its translated text. An entry of the bar without a menu
  // contributes an empty list.
  for (QAction* menu : bar->actions())
    for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{})
      if (platform::ui::CommandRouter::commandOf(item) == applicationCommands::kCheckForUpdates) check = item;
  ASSERT_NE(check, nullptr);

  // Both must exist before the trigger, so that what the command shows or opens is recorded for
  // the checks below.
  vantry::test::ScriptedAlerts alerts;
  vantry::test::RecordingWorkspace workspace;
  check->trigger();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].style, platform::ui::Alert::Style::informational);
  const QString text = alerts.shown[0].informativeText;
  EXPECT_FALSE(text.contains(QStringLiteral("package manager"))) << text.toStdString();
  // The build folder is the parent of the folder the test program runs from: for /b/bin the text
  // must name /b. cleanPath() resolves the "..", as the message shows the path in that form.
  EXPECT_TRUE(text.contains(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("newer version of the source"))) << text.toStdString();
  EXPECT_TRUE(workspace.opened.isEmpty()) << "nothing is fetched or opened";
}

// Where the running copy came from, told from package records and folders
// of the test's own.
TEST(SoftwareUpdateInstallation, ARecordedPackageABuildFolderOrAnotherFolder) {
  using Kind = SoftwareUpdate::Installation::Kind;
  QTemporaryDir folder;
  const QString records = folder.filePath(QStringLiteral("info"));
  ASSERT_TRUE(QDir().mkpath(records));
  const auto record = [&](const QString& name, const QByteArray& lines) {
    QFile file(records + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
  };
  // A record lists one path per line and its file name gives the package. Directories are listed
  // along with files, so the program must match a whole line.
  record(QStringLiteral("vantry.list"), "/.\n/usr\n/usr/bin\n/usr/bin/Vantry\n/usr/share/vantry\n");
  // The architecture after the colon is not part of the package's name, so the expected name is
  // vantry-old. The record says /bin while the program is asked for in /usr/bin; the two count as
  // the same place.
  record(QStringLiteral("vantry-old:amd64.list"), "/bin/VantryOld\n");
  // Two near misses: a path that merely begins with the program's path, and an exact path below
  // /usr/local, which is not matched to a package even when recorded.
  record(QStringLiteral("helper.list"), "/usr/bin/VantryHelper-extra\n/usr/local/bin/Vantry\n");
  record(QStringLiteral("other.txt"), "/usr/bin/NotAList\n");
  // A record that is a link is passed over, wherever it leads.
  QFile outside(folder.filePath(QStringLiteral("outside")));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("/usr/bin/Linked\n");
  // Closing writes the line out, so the link leads to a record that would match /usr/bin/Linked if
  // links were followed.
  outside.close();
  ASSERT_TRUE(QFile::link(outside.fileName(), records + QStringLiteral("/linked.list")));
  const QString build = folder.filePath(QStringLiteral("build"));
  ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/bin")));
  // An empty cache file is enough to mark the folder above bin as a build folder; its contents
  // play no part.
  QFile cache(build + QStringLiteral("/CMakeCache.txt"));
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  cache.close();
  // An installed tree: the application below the prefix, in its program
  // folder.
  const QString installed = folder.filePath(QStringLiteral("installed"));
  const QString installedApplication =
      installed + QLatin1Char('/') + platform::ProgramLayout::programFolderName() + QStringLiteral("/Vantry");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installedApplication).path()));
  QFile application(installedApplication);
  ASSERT_TRUE(application.open(QIODevice::WriteOnly));
  application.close();
  ASSERT_TRUE(application.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  struct Case {
    const char* name;
    QString executable;
    SoftwareUpdate::Installation expected;
  };
  // What `where` holds depends on the kind: the package's name, the build folder, or the
  // installation prefix. For /usr/bin/VantryHelper, which no record lists, the prefix is /usr. In
  // the last case the whole program folder is taken off the path, not just one directory.
  const std::vector<Case> cases = {
      {"a package's file", QStringLiteral("/usr/bin/Vantry"), {Kind::package, QStringLiteral("vantry")}},
      {"a package of one architecture, recorded in /bin",
       QStringLiteral("/usr/bin/VantryOld"),
       {Kind::package, QStringLiteral("vantry-old")}},
      {"a longer name in a record is another file",
       QStringLiteral("/usr/bin/VantryHelper"),
       {Kind::fromSource, QStringLiteral("/usr")}},
      {"only records ending in .list count",
       QStringLiteral("/usr/bin/NotAList"),
       {Kind::fromSource, QStringLiteral("/usr")}},
      {"a linked record", QStringLiteral("/usr/bin/Linked"), {Kind::fromSource, QStringLiteral("/usr")}},
      {"/usr/local is no package's",
       QStringLiteral("/usr/local/bin/Vantry"),
       {Kind::fromSource, QStringLiteral("/usr/local")}},
      {"the build folder", build + QStringLiteral("/bin/Vantry"), {Kind::buildFolder, build}},
      {"installed from a build",
       folder.filePath(QStringLiteral("prefix/bin/Vantry")),
       {Kind::fromSource, folder.filePath(QStringLiteral("prefix"))}},
      {"installed in its program folder", installedApplication, {Kind::fromSource, installed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SoftwareUpdate::Installation found = SoftwareUpdate::installationOf(c.executable, records);
    EXPECT_EQ(int(found.kind), int(c.expected.kind));
    EXPECT_EQ(found.where.toStdString(), c.expected.where.toStdString());
  }

  // The system's own records, as dpkg keeps them: git is a package's.
  if (QFileInfo::exists(SoftwareUpdate::kPackageRecords + QStringLiteral("/git.list"))) {
    // Without a second argument the lookup uses the system's own records. The check runs only
    // where those include git, so other systems pass over it.
    const SoftwareUpdate::Installation git = SoftwareUpdate::installationOf(QStringLiteral("/usr/bin/git"));
    EXPECT_EQ(int(git.kind), int(Kind::package));
    EXPECT_EQ(git.where.toStdString(), "git");
  }
}

}  // namespace
