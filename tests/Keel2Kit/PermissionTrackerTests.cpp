/*
 * Checks when a request for a repository goes straight on, when it first asks for a folder, and
 * how many requests one answer settles. The tracker is told which folders are unreadable, alerts
 * are held until the test answers them by index, and the file panel returns scripted choices. A
 * request thus runs from requestAccess to an alert, on to the panel, and from the chosen folder to
 * the callback. The last test uses real git working trees, where one request can depend on two
 * folders.
 */
#include "Keel2Kit/documents/PermissionTracker.h"
#include "Utilities/BookmarkManager.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using namespace vantry;

namespace {

// A repository folder the file system refuses until a bookmark covers it.
class GuardedTracker : public PermissionTracker {
 public:
  using PermissionTracker::PermissionTracker;
  // Paths are matched as exact strings. A grant leaves the list as it is, so a refused folder that
  // gets access has got it through the prompt.
  bool isReadable(const QString& folder) const override { return !refused.contains(folder); }
  QStringList refused;
};

// Keeps every alert's answer for the test to give.
class HeldAlerts : public platform::ui::AlertPresenter {
 public:
  // `previous` is read in the initialiser, before the body installs this object, and the
  // destructor puts it back.
  HeldAlerts() : previous(installed()) { setCurrent(this); }
  ~HeldAlerts() override { setCurrent(previous); }
  void present(const platform::ui::Alert& alert, QWidget*, Response done) override {
    alerts.push_back(alert);
    pending.push_back(std::move(done));
  }
  // Answers the alert shown `index`-th.
  void answer(std::size_t index, int button) {
    // The response is moved out before the call because it may raise a new alert at once, which
    // appends to `pending` and can move its elements. Indexes count alerts from the start, and
    // each can be answered once.
    Response response = std::move(pending.at(index));
    pending.at(index) = nullptr;
    response(button);
  }

  std::vector<platform::ui::Alert> alerts;
  std::vector<Response> pending;
  test::ScriptedFilePanel panel;
  AlertPresenter* const previous;
};

class PermissionTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resolves symbolic links in the temporary path, so that the strings compared later have one
    // form.
    parent = QFileInfo(m_folder.path()).canonicalFilePath();
    for (const char* name : {"repo", "repo/sub", "other", "repob"})
      QDir(parent).mkpath(QString::fromLatin1(name));
    repo = parent + QStringLiteral("/repo");
    other = parent + QStringLiteral("/other");
    tracker.refused = {repo, other};
  }
  QUrl request(const QString& folder) const { return QUrl::fromLocalFile(folder); }

  // Declaration order matters: the defaults live in this folder, the bookmarks use the defaults
  // and the tracker uses the bookmarks. Destruction runs the other way round.
  QTemporaryDir m_folder;
  QString parent, repo, other;
  platform::UserDefaults defaults{m_folder.filePath(QStringLiteral("defaults"))};
  BookmarkManager bookmarks{defaults};
  GuardedTracker tracker{bookmarks, [](const QUrl&) { return QStringLiteral("Open Repository"); }};
  HeldAlerts dialogs;
};

}  // namespace

TEST_F(PermissionTrackerTest, AReadableRepositoryOrARequestWithoutOneGoesOnWithoutAsking) {
  std::vector<bool> answers;
  tracker.requestAccess(request(parent + QStringLiteral("/repob")),
                        [&](bool granted) { answers.push_back(granted); });
  tracker.requestAccess(universalLinkComponents(QStringLiteral("merge"), QStringLiteral("/r/f")),
                        [&](bool granted) { answers.push_back(granted); });
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_TRUE(dialogs.alerts.empty());
}

TEST_F(PermissionTrackerTest, RequestsForOneFolderShareOnePromptWhichAParentFolderAnswersForAll) {
  std::vector<bool> answers;
  tracker.requestAccess(request(repo), [&](bool granted) { answers.push_back(granted); });
  tracker.requestAccess(request(repo), [&](bool granted) { answers.push_back(granted); });
  tracker.requestAccess(request(other), [&](bool granted) { answers.push_back(granted); });
  ASSERT_EQ(dialogs.alerts.size(), 2u) << "one prompt per folder";
  EXPECT_EQ(dialogs.alerts.front().buttons.value(0), QStringLiteral("Open Repository\u2026"));
  EXPECT_TRUE(dialogs.alerts.front().informativeText.contains(QStringLiteral("'repo'")));

  // A subfolder does not cover the repository: the alert comes back.
  dialogs.panel.choices = {{QUrl::fromLocalFile(repo + QStringLiteral("/sub"))},
                           {QUrl::fromLocalFile(parent)}};
  // Button 0 opens the panel, which returns the first scripted choice. The subfolder is turned
  // down and a new alert comes up at index 2. Index 1, for the other folder, stays unanswered, and
  // the parent chosen later settles it too.
  dialogs.answer(0, 0);
  ASSERT_EQ(dialogs.alerts.size(), 3u);
  EXPECT_EQ(dialogs.panel.shown.front().directory, QUrl::fromLocalFile(repo));
  EXPECT_FALSE(dialogs.panel.shown.front().canChooseFiles);
  dialogs.answer(2, 0);
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true})) << "the parent covers both pending folders";
  EXPECT_EQ(tracker.pendingPromptCount(), 0u);
  EXPECT_TRUE(bookmarks.bookmarkExists(parent));
}

TEST_F(PermissionTrackerTest, CancellingRefusesAndTheNextRequestAsksAgain) {
  std::optional<bool> first;
  tracker.requestAccess(request(repo), [&](bool granted) { first = granted; });
  // Button 1 declines. The refusal is not remembered, so the same folder raises a second alert
  // afterwards.
  dialogs.answer(0, 1);
  EXPECT_EQ(first, false);
  EXPECT_EQ(tracker.pendingPromptCount(), 0u);
  tracker.requestAccess(request(repo), [](bool) {});
  EXPECT_EQ(dialogs.alerts.size(), 2u);
}

namespace {

void runGit(const QString& folder, const QStringList& arguments) {
  QProcess git;
  git.setWorkingDirectory(folder);
  // The identity is passed with -c, so the commit works without any git configuration. A failed
  // ASSERT leaves this helper alone; the calling test goes on.
  git.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=T"),
                                               QStringLiteral("-c"), QStringLiteral("user.email=t@e")} +
                                       arguments);
  ASSERT_TRUE(git.waitForFinished(30000));
  ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
}

}  // namespace

TEST_F(PermissionTrackerTest, ALinkedWorkingTreeAlsoNeedsItsMainWorkingTree) {
  const QString main = parent + QStringLiteral("/main");
  const QString linked = parent + QStringLiteral("/linked");
  QDir(parent).mkpath(QStringLiteral("main"));
  runGit(main, {QStringLiteral("init"), QStringLiteral("-q")});
  // The new working tree needs a commit to check out, and an empty one will do. git creates the
  // linked folder itself.
  runGit(main, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                QStringLiteral("-m"), QStringLiteral("c")});
  runGit(main, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), linked});
  EXPECT_EQ(tracker.mainRepositoryFolder(linked), main);
  EXPECT_EQ(tracker.mainRepositoryFolder(main), std::nullopt);
  EXPECT_EQ(tracker.mainRepositoryFolder(repo), std::nullopt) << "no repository at all";

  // The linked tree reads, its main tree does not: the prompt names the main tree.
  tracker.refused = {main};
  std::optional<bool> answer;
  tracker.requestAccess(request(linked), [&](bool granted) { answer = granted; });
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_TRUE(dialogs.alerts.front().informativeText.contains(QStringLiteral("'main'")));
  dialogs.panel.choices = {{QUrl::fromLocalFile(main)}};
  dialogs.answer(0, 0);
  EXPECT_EQ(answer, true);

  // Refusing the linked tree itself ends the request without asking about the main tree.
  tracker.refused = {main, linked};
  // Reset so that the value checked at the end must come from this request.
  answer.reset();
  tracker.requestAccess(request(linked), [&](bool granted) { answer = granted; });
  ASSERT_EQ(dialogs.alerts.size(), 2u);
  EXPECT_TRUE(dialogs.alerts.back().informativeText.contains(QStringLiteral("'linked'")));
  dialogs.answer(1, 1);
  EXPECT_EQ(answer, false);
  EXPECT_EQ(dialogs.alerts.size(), 2u);
}
