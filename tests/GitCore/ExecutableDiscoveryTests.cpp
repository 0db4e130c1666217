/*
 * Exercises how Git and GPG executables are found, asked for their version and chosen, with small
 * shell scripts in place of real programs. The preferences live in the standard UserDefaults,
 * which the tests share, so each test sets its keys before it makes a manager and a guard removes
 * them afterwards. Reading from a manager gives the result of its first discovery, while update
 * notices arrive through the main queue, which a test has to pump. The last test runs in a child
 * process because it checks how a process ends.
 */
#include "GitCore/git/ExecutableDiscovery.h"
#include "GitCore/git/GPGBinaryManager.h"
#include "GitCore/git/GitBinaryManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace vantry;

namespace {

using vantry::test::S;

// An executable in a temporary folder that prints `versionOutput` for
// "--version".
struct FakeExecutable {
  // Declared before path, whose initializer uses it. The folder is deleted with this object, so
  // the path is good only while the object lives.
  QTemporaryDir folder;
  QString path;
  FakeExecutable(const char* name, const QString& versionOutput) : path(folder.filePath(S(name))) {
    // The script ignores its arguments and prints the text without adding a newline. The text sits
    // between single quotes in the script, so it must not hold one itself.
    EXPECT_TRUE(test::writeExecutable(path, "#!/bin/sh\nprintf '%s' '" + versionOutput.toUtf8() + "'\n"));
  }
};

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Sets a preference for the length of a scope. The destructor removes the key, whatever the test
// stored there meanwhile; it does not bring back an earlier value.
struct StoredPreference {
  QString key;
  StoredPreference(QString name, const std::optional<QString>& value) : key(std::move(name)) {
    if (value) {
      defaults().setValue(key, *value);
    } else {
      defaults().remove(key);
    }
  }
  ~StoredPreference() { defaults().remove(key); }
};

bool contains(const std::vector<QString>& messages, const QString& message) {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(ExecutableDiscoveryTests, VersionLines) {
  struct Case {
    const char* output;
    std::optional<const char*> version;
  };
  // The first line that is not blank counts, trimmed and without the prefix. In the second case
  // two empty lines are skipped, "git version" is dropped, and "2.40.0 (Custom)" is left without
  // its tab. A line that lacks the prefix is kept whole.
  const std::vector<Case> cases = {
      {"git version 2.39.5\n", "2.39.5"},
      {"\n\n  git version 2.40.0 (Custom)\t\nmore\n", "2.40.0 (Custom)"},
      {"custom git 1.0\n", "custom git 1.0"},
      {"", std::nullopt},
      {"\n\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::optional<QString> version = versionFromOutput(S(c.output), S("git version"));
    EXPECT_EQ(version, c.version ? std::optional<QString>(S(*c.version)) : std::nullopt);
  }
}

TEST(ExecutableDiscoveryTests, PreferredGitComesFirstAndDuplicatesAreSkipped) {
  FakeExecutable fake("git", S("\n\ngit version 9.8.7\n"));
  const StoredPreference preference(GitBinaryManager::preferredPathKey(), fake.path);
  // Declared before the manager and the subscription, so it outlives the observer that holds a
  // reference to it.
  std::atomic<int> notifications = 0;
  GitBinaryManager manager;
  const platform::Subscription subscription = platform::NotificationCenter::defaultCenter().addObserver(
      GitBinaryManager::listDidUpdateNotification(), &manager,
      [&](const platform::Notification&) { ++notifications; });

  EXPECT_EQ(manager.selectedBinaryPath(), fake.path);
  EXPECT_EQ(manager.selectedBinaryVersion(), S("9.8.7"));
  const QList<GitBinaryInfo> binaries = manager.binaries();
  QStringList paths;
  for (const GitBinaryInfo& info : binaries) paths << info.path;
  // Needs a machine with git at /usr/bin/git.
  EXPECT_EQ(paths.count(S("/usr/bin/git")), 1);
  // Returns how many entries it removed, so 0 means that no path was listed twice.
  EXPECT_EQ(paths.removeDuplicates(), 0);
  EXPECT_TRUE(test::pumpMainUntil([&] { return notifications == 1; }));
}

TEST(ExecutableDiscoveryTests, MissingPreferenceIsLoggedAndRemovingItRestoresTheDefault) {
  // Has to exist before the manager, whose first discovery logs the missing path.
  test::LogCapture capture;
  const StoredPreference preference(GitBinaryManager::preferredPathKey(), S("/nonexistent/git"));
  GitBinaryManager manager;
  EXPECT_EQ(manager.selectedBinaryPath(), S("/usr/bin/git"));
  EXPECT_TRUE(contains(capture.messages(), S("Path for Git binary does not exist: /nonexistent/git")));

  // This file exists and runs but prints nothing, so it fails at the version step, with another
  // message than a missing path.
  FakeExecutable silent("git", QString());
  manager.setSelectedBinaryPath(silent.path);
  EXPECT_EQ(manager.selectedBinaryPath(), S("/usr/bin/git"));
  EXPECT_TRUE(contains(capture.messages(), S("Failed to get Git binary version at: ") + silent.path));
  // The fallback changes the selection but leaves the stored preference as the user set it.
  EXPECT_EQ(defaults().stringValue(GitBinaryManager::preferredPathKey()), silent.path);

  manager.setSelectedBinaryPath(std::nullopt);
  EXPECT_FALSE(defaults().contains(GitBinaryManager::preferredPathKey()));
  EXPECT_EQ(manager.selectedBinaryPath(), S("/usr/bin/git"));
}

TEST(ExecutableDiscoveryTests, GpgFollowsItsToggleAndTheGitConfiguration) {
  // Starts with the toggle unset, and at the end of the test also removes the value stored further
  // down.
  const StoredPreference toggle(S("featureToggle.gpg"), std::nullopt);
  std::atomic<int> notifications = 0;
  {
    GPGBinaryManager manager;
    const platform::Subscription subscription = platform::NotificationCenter::defaultCenter().addObserver(
        GPGBinaryManager::listDidUpdateNotification(), &manager,
        [&](const platform::Notification&) { ++notifications; });
    EXPECT_TRUE(manager.binaries().isEmpty());
    EXPECT_EQ(manager.firstBinaryPath(), std::nullopt);
    // The readers ran after the first discovery, so a notice it posted is
    // already on the main queue, ahead of this marker.
    const auto markerRan = std::make_shared<bool>(false);
    platform::DispatchQueue::main().async([markerRan] { *markerRan = true; });
    ASSERT_TRUE(test::pumpMainUntil([&] { return *markerRan; }));
    EXPECT_EQ(notifications, 0);
  }

  // Set before the second manager is made, so that its first discovery already sees the toggle on.
  defaults().setValue(S("featureToggle.gpg"), true);
  FakeExecutable configured("gpg", S("gpg (GnuPG) 2.9.9\nlibgcrypt 1.0\n"));
  FakeExecutable preferred("gpg", S("gpg (GnuPG) 1.0.0\n"));
  const StoredPreference preference(GPGBinaryManager::preferredPathKey(), preferred.path);
  test::GitRepo repo(false);
  // A global setting is not tied to this fixture's folder, so it is unset again below. That
  // happens after binaries() has returned, when discovery has read it, and before the first
  // ASSERT, which could leave the test early.
  repo.git({S("config"), S("--global"), S("gpg.program"), configured.path});
  GPGBinaryManager manager;
  const QList<GPGBinaryInfo> binaries = manager.binaries();
  repo.git({S("config"), S("--global"), S("--unset"), S("gpg.program")});
  // Guards the two indexed reads below; executables installed on the machine may follow the two
  // fakes.
  ASSERT_GE(binaries.size(), 2);
  // The program named in git's configuration comes ahead of the preferred path.
  EXPECT_EQ(binaries[0], (GPGBinaryInfo{configured.path, S("2.9.9")}));
  EXPECT_EQ(binaries[1], (GPGBinaryInfo{preferred.path, S("1.0.0")}));
  EXPECT_EQ(GPGBinaryManager::selectedVersion(), S("2.9.9"));
}

}  // namespace

// The shared manager's queue is never joined, so its discovery may still run
// (and log) while the process ends and destroys its statics; what it reaches
// must outlive it. A fault here shows as a use-after-free under
// AddressSanitizer, and as a crash of the child at worst elsewhere.
TEST(ExecutableDiscoveryTests, DiscoveryStillRunningAtExitEndsTheProcessCleanly) {
  // This style starts the test binary anew for the child, so threads left by earlier tests are not
  // carried into it by a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs exit handlers and static destructors in reverse order of registration, so the
  // sleeping handler has to be registered before the first call of shared(). A child ended by a
  // signal or with another code fails the test.
  EXPECT_EXIT(
      {
        platform::Log::setDebugEnabled(true);
        platform::Log::setStderrEnabled(false);
        // Runs after the destructors of every static made from here on,
        // and holds the process there while the discovery goes on.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        // Discoveries queued back to back keep the queue busy through the exit.
        for (int i = 0; i < 50; ++i) GitBinaryManager::shared().refresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
