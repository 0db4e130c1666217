#include "app/repository/ConflictListModel.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "app/shell/SoftwareUpdate.h"
#include "platform/UserDefaults.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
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
    QFile built(tool);
    EXPECT_TRUE(built.open(QIODevice::WriteOnly));
    defaults.setValue(CommandLineToolInstallation::kFolderKey, links.path());
  }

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
  const Parameter missing{QStringLiteral("vantry"), QStringLiteral("Bad"), QStringLiteral("CLI tool status"),
                          QStringLiteral("Missing or wrong target")};
  const Parameter installed{QStringLiteral("vantry"), QStringLiteral("OK"), QStringLiteral("CLI tool status"),
                            QStringLiteral("OK")};
  const auto resolved = [](const char* value, const char* display) {
    return Parameter{QStringLiteral("resolveCount"), QLatin1String(value),
                     QStringLiteral("Number of file resolves"), QLatin1String(display)};
  };
  const std::vector<Case> cases = {
      {"opted out: nothing is sent", true, 4, true, {}},
      {"never counted: zero times", false, std::nullopt, false, {resolved("0", "Resolved 0 times"), missing}},
      {"once: the singular", false, 1, false, {resolved("1", "Resolved 1 time"), missing}},
      {"twice, with the tool installed", false, 2, true, {resolved("2", "Resolved 2 times"), installed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaults.setValue(SoftwareUpdate::kOptOutKey, c.optedOut);
    if (c.resolves)
      defaults.setValue(vantry::ConflictListModel::kResolveCountKey, *c.resolves);
    else
      defaults.remove(vantry::ConflictListModel::kResolveCountKey);
    QFile::remove(commandLineTool.linkPath());
    if (c.installed) commandLineTool.install(false);
    ASSERT_EQ(commandLineTool.isInstalled(), c.installed);
    EXPECT_EQ(update.sendsSystemProfile(), !c.optedOut);
    EXPECT_EQ(update.feedParameters(update.sendsSystemProfile()), c.expected);
  }
}

TEST_F(SoftwareUpdateTest, ACheckNamesTheFeedAndSaysWhereUpdatesComeFrom) {
  EXPECT_EQ(update.feedAddress(), QStringLiteral("https://updates.quendar.com/vantry"));
  defaults.setValue(SoftwareUpdate::kFeedHostKey, QStringLiteral("feed.example.org"));
  EXPECT_EQ(update.feedAddress(), QStringLiteral("https://feed.example.org/vantry"));

  vantry::test::ScriptedAlerts alerts;
  vantry::test::RecordingWorkspace workspace;
  update.checkForUpdates();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].style, platform::ui::Alert::Style::informational);
  EXPECT_TRUE(alerts.shown[0].informativeText.contains(QStringLiteral("package manager")));
  EXPECT_TRUE(workspace.opened.isEmpty()) << "nothing is fetched or opened";
}

}  // namespace
