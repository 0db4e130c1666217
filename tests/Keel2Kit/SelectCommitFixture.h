#pragma once

#include "GitCore/git/OID.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/window/SelectCommitWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <vector>

namespace vantry::test {

// Counts the notifications of one name posted with one object.
class NotificationCount {
 public:
  NotificationCount(const QString& name, const std::shared_ptr<void>& object)
      : m_subscription(platform::NotificationCenter::defaultCenter().addObserver(
            name, object.get(), [this](const platform::Notification&) { ++count; })) {}

  int count = 0;

 private:
  platform::Subscription m_subscription;
};

// A repository with three commits (the second renames a file), a stash and
// a change in the working copy, its window (shown unless the test says
// otherwise), and a commit chooser sheet over that window, made but not
// shown.
class SelectCommitFixture : public RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\nfive\n");
    write(QStringLiteral("keep.txt"), "keep\n");
    first = commitAt(QStringLiteral("first"), 1);
    git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    write(QStringLiteral("b.txt"), "one\ntwo\nthree\nfour\nfive\nsix\n");
    second = commitAt(QStringLiteral("second"), 2);
    write(QStringLiteral("c.txt"), "c\n");
    third = commitAt(QStringLiteral("third"), 3);
    write(QStringLiteral("keep.txt"), "stashed\n");
    git({QStringLiteral("stash"), QStringLiteral("-q")});
    stash = git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")});
    write(QStringLiteral("keep.txt"), "changed\n");
    openDocument(true);
    if (showsRepositoryWindow()) {
      showWindow();
    } else {
      document->makeWindowControllers();
      ASSERT_NE(document->window(), nullptr);
    }
    sheet = new SelectCommitWindow(document->window());
  }
  void TearDown() override {
    delete sheet.data();
    for (const std::shared_ptr<platform::ui::Document>& opened : documentController->documents())
      opened->close();
    RepositoryWindowFixture::TearDown();
  }

  virtual bool showsRepositoryWindow() const { return true; }

  // Whether the sheet has ended and been let go; the test's loop runs no
  // deferred deletes of its own.
  bool sheetReleased() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !sheet;
  }

  // Commits a day apart, so that their times order them.
  QString commitAt(const QString& message, int day) const {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    QProcess process;
    process.setWorkingDirectory(root);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString date = QStringLiteral("2024-01-%1T12:00:00Z").arg(day, 2, 10, QLatin1Char('0'));
    environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), date);
    environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), date);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("git"),
                  {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
    process.waitForFinished(30000);
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
  }

  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults"))};
  // The shared one while the test runs: the comparisons open through it.
  const std::unique_ptr<Keel2DocumentController> documentController =
      std::make_unique<Keel2DocumentController>(defaults);
  const platform::ui::DocumentController::Installation installed{*documentController};
  QPointer<SelectCommitWindow> sheet;
  QString first, second, third, stash;
};

}  // namespace vantry::test
