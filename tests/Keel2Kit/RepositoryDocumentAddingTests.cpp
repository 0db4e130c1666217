/*
 * Checks that Keel2DocumentController takes in a RepositoryDocument only if its repository opens,
 * with a real repository and a plain folder as the two cases. Reading queues an open on the main
 * loop, but addDocument settles the matter during the call, so the results are compared before the
 * loop runs. The loop is pumped only afterwards, to show that the queued open adds no second
 * alert.
 */
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;

TEST(Keel2DocumentControllerAdding, ARepositoryDocumentJoinsOnlyOnceItsRepositoryOpened) {
  QTemporaryDir folder;
  const QString repositoryPath = folder.filePath(QStringLiteral("repo"));
  // execute waits for git to finish and gives a negative value if it cannot start, so a missing
  // git fails here and not in the cases below.
  ASSERT_EQ(QProcess::execute(QStringLiteral("git"),
                              {QStringLiteral("init"), QStringLiteral("-q"), repositoryPath}),
            0);
  const QString plainPath = folder.filePath(QStringLiteral("plain"));
  ASSERT_TRUE(QDir().mkpath(plainPath));

  struct Case {
    const char* name;
    QString path;
    bool joins;
  };
  const std::vector<Case> cases = {
      {"a repository", repositoryPath, true},
      {"a folder that is no repository", plainPath, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedAlerts alerts;
    platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults-%1").arg(c.joins)));
    Keel2DocumentController controller(defaults);
    int opened = 0;
    QObject::connect(&controller, &Keel2DocumentController::didOpenDocument, [&] { ++opened; });
    auto document = std::make_shared<RepositoryDocument>();
    bool closed = false;
    // Connected before addDocument, since a document that does not open may be closed during that
    // call.
    QObject::connect(document.get(), &platform::ui::Document::closed, [&] { closed = true; });
    const QUrl url = QUrl::fromLocalFile(c.path);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));

    controller.addDocument(document);
    EXPECT_EQ(document->repositoryController()->repository() != nullptr, c.joins);
    EXPECT_EQ(controller.documents().size(), c.joins ? 1u : 0u);
    EXPECT_EQ(opened, c.joins ? 1 : 0);
    ASSERT_TRUE(test::pumpMainPastQueuedWork()) << "the open queued by reading has run";
    // The open queued by reading does not run again: one alert at most.
    EXPECT_EQ(alerts.shown.size(), c.joins ? 0u : 1u);
    EXPECT_EQ(closed, !c.joins);
  }
}
