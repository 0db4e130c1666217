/*
 * Checks how files, folders and links become documents: sorting a batch, choosing a type, grouping
 * files that arrive close together into one comparison, queueing during launch and answering
 * handoff requests. Each test works on a ControllerFixture, many with an AppDelegate over its
 * controller, and reads results from completions, the controller's document list or recorded
 * alerts. Files opened before finishLaunching wait in a queue, so the tests call it, or launch,
 * before they expect a document. Results that come through the event loop are pumped for until a
 * condition holds.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/OpenBatch.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/document/WindowController.h"
#include "tests/App/AppTestSupport.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;
using namespace vantry::app::test;
using platform::ui::Document;
using platform::ui::DocumentError;

namespace {

// What a completion reported. The called flag tells a completion that ran without a document from
// one that has not run yet, which the queue test depends on.
struct OpenResult {
  bool called = false;
  Document* document = nullptr;
  bool alreadyOpen = false;
  std::optional<DocumentError> error;
};

DocumentController::OpenCompletion recordInto(OpenResult& result) {
  // The completion writes through a reference, so the OpenResult must still exist when it runs.
  // The assignment replaces all four fields, leaving nothing from an earlier call.
  return [&result](Document* document, bool alreadyOpen, const std::optional<DocumentError>& error) {
    result = {true, document, alreadyOpen, error};
  };
}

QList<QUrl> filesOf(Document* document) {
  // Null and documents of another class both give an empty list, so a test that expects files
  // fails on the comparison of lists instead of crashing.
  auto* comparison = dynamic_cast<RecordingComparison*>(document);
  return comparison ? comparison->files() : QList<QUrl>{};
}

// The path is the same for each link, so differences between link rows in the tables below come
// from the kind alone.
QUrl link(const char* kind) {
  return universalLinkComponents(QString::fromLatin1(kind), QStringLiteral("/r/a.txt"));
}

}  // namespace

TEST(OpenBatch, SortsLinksPlainFilesAndTheRest) {
  ControllerFixture fixture;
  ASSERT_TRUE(QDir(fixture.folder.path()).mkdir(QStringLiteral("folder")));
  const QUrl a = fixture.file(QStringLiteral("a.txt"));
  const QUrl missing = fixture.file(QStringLiteral("missing.txt"));
  const QUrl folder = fixture.file(QStringLiteral("folder"));
  const QUrl merge = link("merge");
  const QUrl web(QStringLiteral("https://example.com/merge/a.txt"));
  struct Case {
    const char* name;
    QList<QUrl> urls;
    QList<QUrl> links;
    QList<QUrl> plainFiles;
    QList<QUrl> rest;
    bool comparison;
  };
  // The rest holds whatever is not a link, plain files included, in the order given: folder, a,
  // missing yields two plain files and a rest of all three. Two plain files make a comparison even
  // with a folder beside them, while one file with a folder or a link does not.
  const std::vector<Case> cases = {
      {"two files", {a, missing}, {}, {a, missing}, {a, missing}, true},
      {"one file and a folder", {a, folder}, {}, {a}, {a, folder}, false},
      {"a link and a file", {merge, a}, {merge}, {a}, {a}, false},
      {"a web address is not a link", {web}, {}, {}, {web}, false},
      {"two files and a folder", {folder, a, missing}, {}, {a, missing}, {folder, a, missing}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenBatch batch = OpenBatch::sort(c.urls);
    EXPECT_EQ(batch.universalLinks, c.links);
    EXPECT_EQ(batch.plainFiles, c.plainFiles);
    EXPECT_EQ(batch.rest, c.rest);
    EXPECT_EQ(batch.makesComparison(), c.comparison);
  }
}

TEST(DocumentRouting, TypesAndClasses) {
  ControllerFixture fixture;
  DocumentController& controller = *fixture.controller;
  const QString folder = fixture.folder.path();
  QDir(folder).mkpath(QStringLiteral("difftool"));
  QDir(folder).mkpath(QStringLiteral("mergetool"));
  // Opening for writing is enough to create an empty marker, and the temporary closes it at once.
  // The marker's name decides the session type; the parent folder, which has none, counts as a
  // repository.
  QFile(folder + QStringLiteral("/difftool/.vantry-difftool")).open(QIODevice::WriteOnly);
  QFile(folder + QStringLiteral("/mergetool/.vantry-mergetool")).open(QIODevice::WriteOnly);
  struct TypeCase {
    const char* name;
    QUrl url;
    QString type;
  };
  // QUrl lower-cases the scheme as it parses, so the first row reaches typeForContents as a repo
  // URL.
  const std::vector<TypeCase> types = {
      {"repo scheme in any case", QUrl(QStringLiteral("REPO:///work/r")), DocumentController::kRepoTypeName},
      {"a plain folder", QUrl::fromLocalFile(folder), DocumentController::kRepoTypeName},
      {"difftool session", QUrl::fromLocalFile(folder + QStringLiteral("/difftool")),
       Keel2DocumentController::kDifftoolTypeName},
      {"mergetool session", QUrl::fromLocalFile(folder + QStringLiteral("/mergetool")),
       Keel2DocumentController::kMergeTypeName},
      {"merge link", link("merge"), Keel2DocumentController::kMergeTypeName},
      {"diff link", link("diff"), Keel2DocumentController::kDiffTypeName},
      {"history link", link("history"), Keel2DocumentController::kHistoryTypeName},
  };
  for (const TypeCase& c : types) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(controller.typeForContents(c.url), c.type);
  }

  bool madeRepository = false;
  // This factory records that it ran, so the end of the test can tell which registration a
  // directory's type leads to, not merely that there is one.
  controller.registerType(DocumentController::kRepoTypeName, [&madeRepository] {
    madeRepository = true;
    return std::make_shared<Document>();
  });
  struct ClassCase {
    const char* name;
    QString type;
    bool hasClass;
  };
  // The two inode rows belong together: a directory has a class and a mount point has none, so a
  // match on the shared prefix would be too wide.
  const std::vector<ClassCase> classes = {
      {"a folder is a repository", QStringLiteral("inode/directory"), true},
      {"a text file is a comparison", QStringLiteral("text/plain"), true},
      {"an image is a comparison", QStringLiteral("image/png"), true},
      {"a saved comparison", DocumentController::kComparisonTypeName, true},
      {"unknown type", QStringLiteral("com.example.unknown"), false},
      {"another directory kind", QStringLiteral("inode/mount-point"), false},
      {"a merge is the kit's", Keel2DocumentController::kMergeTypeName, true},
      {"a revision diff is the kit's", Keel2DocumentController::kDiffTypeName, true},
  };
  for (const ClassCase& c : classes) {
    SCOPED_TRACE(c.name);
    // The lookup gives a callable that is empty when the type has no class. The loop tests it
    // without calling it, so no document is made here.
    EXPECT_EQ(static_cast<bool>(controller.documentClassForType(c.type)), c.hasClass);
  }
  // The second pair of parentheses runs the factory that was found, which sets the flag.
  controller.documentClassForType(QStringLiteral("inode/directory"))();
  EXPECT_TRUE(madeRepository);
}

TEST(DocumentRouting, KitDocumentsReportThatTheyCannotBeOpened) {
  ControllerFixture fixture;
  fixture.controller->finishLaunching();
  OpenResult result;
  fixture.controller->openDocument(link("merge"), true, recordInto(result));
  // Nothing is pumped in between, so the completion has to run before openDocument returns. The
  // failure arrives as an error without a document, and the controller's list stays empty.
  ASSERT_TRUE(result.called);
  EXPECT_EQ(result.document, nullptr);
  ASSERT_TRUE(result.error);
  EXPECT_TRUE(fixture.controller->documents().empty());
}

// Finishes launching before each test, so opens are handled at once instead of being queued. A
// file opened while the controller's grouping window still runs is added to the recent comparison.
class GroupingTest : public ::testing::Test {
 protected:
  void SetUp() override { m_fixture.controller->finishLaunching(); }

  // Relies on the completion running inside openDocument, since it writes to a local variable that
  // is returned straight afterwards. An open that completed later would write to an object that no
  // longer exists.
  OpenResult open(const QString& name) {
    OpenResult result;
    m_fixture.controller->openDocument(m_fixture.file(name), false, recordInto(result));
    return result;
  }

  ControllerFixture m_fixture;
};

TEST_F(GroupingTest, FilesOpenedWithinTheWindowJoinOneComparison) {
  const OpenResult first = open(QStringLiteral("a.txt"));
  ASSERT_TRUE(first.document);
  EXPECT_FALSE(first.alreadyOpen);
  const OpenResult second = open(QStringLiteral("b.txt"));
  EXPECT_EQ(second.document, first.document);
  EXPECT_TRUE(second.alreadyOpen);
  // The list is compared in order: the file that made the comparison comes first, the one that
  // joined comes second.
  EXPECT_EQ(filesOf(first.document),
            (QList<QUrl>{m_fixture.file(QStringLiteral("a.txt")), m_fixture.file(QStringLiteral("b.txt"))}));
}

// Read from the window's own timer, not from waits that a loaded machine
// could stretch past it.
TEST_F(GroupingTest, EachJoinRestartsTheWindow) {
  const OpenResult first = open(QStringLiteral("a.txt"));
  // Until the window has run down by more than a coarse timer's slack, so
  // that a restart shows.
  const auto atOpen = m_fixture.controller->fileComparisonGroupingRemaining();
  // Waits for more than a tenth of the timeout to pass. If the timeout were 1000 ms and 1000 ms
  // were left at the first reading, this would end once less than 900 ms remained, and the join
  // must then lift the reading above that.
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] {
    return m_fixture.controller->fileComparisonGroupingRemaining() <
           atOpen - DocumentController::kFileComparisonGroupingTimeout / 10;
  }));
  const auto beforeJoin = m_fixture.controller->fileComparisonGroupingRemaining();
  // Had the window run out during the wait, the next open would make a new comparison and there
  // would be no restart to measure.
  ASSERT_GT(beforeJoin.count(), 0);
  const OpenResult second = open(QStringLiteral("b.txt"));
  ASSERT_EQ(second.document, first.document);
  EXPECT_GT(m_fixture.controller->fileComparisonGroupingRemaining(), beforeJoin);
  const OpenResult third = open(QStringLiteral("c.txt"));
  EXPECT_EQ(third.document, first.document);
  EXPECT_EQ(filesOf(first.document).size(), 3);
  EXPECT_EQ(m_fixture.controller->documents().size(), 1u);
}

TEST_F(GroupingTest, AFileAfterTheWindowStartsANewComparison) {
  const OpenResult first = open(QStringLiteral("a.txt"));
  // The recent document turns null when the window ends. Nothing may be opened during this wait,
  // because a join would restart the window.
  EXPECT_TRUE(vantry::test::pumpMainUntil(
      [&] { return m_fixture.controller->recentlyOpenedFileDiffDocument() == nullptr; }));
  const OpenResult second = open(QStringLiteral("b.txt"));
  ASSERT_TRUE(second.document);
  EXPECT_NE(second.document, first.document);
  EXPECT_FALSE(second.alreadyOpen);
}

TEST_F(GroupingTest, FolderAndLinkNeverJoin) {
  ASSERT_TRUE(QDir(m_fixture.folder.path()).mkdir(QStringLiteral("folder")));
  // The folder is no repository: its failure to open is presented.
  vantry::test::ScriptedAlerts alerts;
  const OpenResult first = open(QStringLiteral("a.txt"));
  OpenResult folder;
  m_fixture.controller->openDocument(m_fixture.file(QStringLiteral("folder")), false, recordInto(folder));
  OpenResult merge;
  m_fixture.controller->openDocument(link("merge"), false, recordInto(merge));
  EXPECT_NE(folder.document, first.document);
  EXPECT_NE(merge.document, first.document);
  // Both opens follow directly on the first file, while it could still be joined, so a count of
  // one shows that neither was added.
  EXPECT_EQ(filesOf(first.document).size(), 1);
}

TEST_F(GroupingTest, AFileInAWorkTreeAsksAndJoinsAfterwards) {
  // An empty .git folder is enough for the files beside it to count as lying in a work tree, which
  // brings up the question.
  ASSERT_TRUE(QDir(m_fixture.folder.path()).mkpath(QStringLiteral("repo/.git")));
  vantry::test::ScriptedAlerts alerts;
  alerts.answers = {1};  // "New Comparison"
  const OpenResult first = open(QStringLiteral("repo/a.txt"));
  EXPECT_EQ(alerts.shown.size(), 1u);
  ASSERT_TRUE(first.document);
  // Later, while the window is still open.
  const auto atOpen = m_fixture.controller->fileComparisonGroupingRemaining();
  // Any drop in the remaining time will do here, because this test checks the join and not the
  // restart. One answer is scripted, for the first file's question.
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] { return m_fixture.controller->fileComparisonGroupingRemaining() < atOpen; }));
  const OpenResult second = open(QStringLiteral("repo/b.txt"));
  EXPECT_EQ(second.document, first.document);
  EXPECT_EQ(alerts.shown.size(), 1u) << "a file that joins is not asked about";
}

TEST_F(GroupingTest, CancellingTheQuestionOpensNothing) {
  ASSERT_TRUE(QDir(m_fixture.folder.path()).mkpath(QStringLiteral("repo/.git")));
  vantry::test::ScriptedAlerts alerts;
  alerts.answers = {2};  // "Cancel"
  const OpenResult result = open(QStringLiteral("repo/a.txt"));
  // Cancelling still runs the completion, with no document and an error that isCancellation tells
  // apart from a real failure.
  EXPECT_TRUE(result.called);
  EXPECT_EQ(result.document, nullptr);
  ASSERT_TRUE(result.error);
  EXPECT_TRUE(result.error->isCancellation());
  EXPECT_TRUE(m_fixture.controller->documents().empty());
  // The one alert counted below is the question itself, so presenting a cancellation must add no
  // second one.
  DocumentController::presentError(*result.error);
  EXPECT_EQ(alerts.shown.size(), 1u) << "the user is not told what they just cancelled";
}

TEST(LaunchQueue, FilesOpenedDuringLaunchWaitAndGroup) {
  ControllerFixture fixture;
  OpenResult first;
  OpenResult second;
  fixture.controller->openDocument(fixture.file(QStringLiteral("a.txt")), false, recordInto(first));
  fixture.controller->openDocument(fixture.file(QStringLiteral("b.txt")), false, recordInto(second));
  // Neither completion has run while launching. finishLaunching then has to work through the queue
  // before it returns, since the checks after it pump nothing, and the two files are grouped just
  // as they are after launch.
  EXPECT_FALSE(first.called);
  // This call returns its document directly and has no completion to hold back, so it cannot wait
  // in the queue and throws until launching is finished.
  EXPECT_THROW(fixture.controller->openUntitledDocument(false), DocumentError);
  fixture.controller->finishLaunching();
  ASSERT_TRUE(first.document);
  EXPECT_EQ(second.document, first.document);
  EXPECT_EQ(filesOf(first.document).size(), 2);
}

TEST(LaunchQueue, ABatchOfFilesBecomesOneComparison) {
  struct Case {
    const char* name;
    bool launched;
  };
  // The rows differ in whether finishLaunching comes before or after openUrls. Both orders have to
  // end in the same single comparison.
  for (const Case& c : std::vector<Case>{{"after launch", true}, {"during launch", false}}) {
    SCOPED_TRACE(c.name);
    ControllerFixture fixture;
    AppDelegate delegate(*fixture.controller);
    if (c.launched) fixture.controller->finishLaunching();
    const QList<QUrl> files = {fixture.file(QStringLiteral("a.txt")), fixture.file(QStringLiteral("b.txt")),
                               fixture.file(QStringLiteral("c.txt"))};
    delegate.openUrls(files);
    if (!c.launched) fixture.controller->finishLaunching();
    // Waits for the whole list and not just for a document, as files may still be joining. The
    // emptiness test comes first because front() on an empty list is undefined.
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] {
      return !fixture.controller->documents().empty() &&
             filesOf(fixture.controller->documents().front().get()) == files;
    }));
    // Lets work that is still queued run, so that a second document made late would show up in the
    // count below.
    ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
    ASSERT_EQ(fixture.controller->documents().size(), 1u);
    EXPECT_EQ(filesOf(fixture.controller->documents().front().get()), files);
    if (c.launched) {
      const auto* comparison =
          dynamic_cast<RecordingComparison*>(fixture.controller->documents().front().get());
      // Only the launched row is held to this: all three files must be in the comparison when its
      // window is made, not added to a window already there.
      ASSERT_NE(comparison, nullptr);
      EXPECT_EQ(comparison->entriesWhenWindowMade(), files.size()) << "the window opens on the files";
    }
  }
}

TEST(HandoffRequests, OnlyAbsolutePathsAndOwnLinks) {
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  fixture.controller->finishLaunching();
  struct Case {
    const char* name;
    HandoffRequest request;
    int status;
  };
  // The status is that of the immediate reply, 0 for accepted and 1 for refused. It does not say
  // that anything opened: the merge link is accepted although its document cannot be opened. The
  // last row shows that an empty request is valid.
  const std::vector<Case> cases = {
      {"absolute paths", {{fixture.folder.path() + QStringLiteral("/a.txt")}, std::nullopt}, 0},
      {"a relative path", {{QStringLiteral("a.txt")}, std::nullopt}, 1},
      {"a merge link", {{}, link("merge")}, 0},
      {"a web page", {{}, QUrl(QStringLiteral("https://example.com/merge/a.txt"))}, 1},
      {"a file URL", {{}, QUrl(QStringLiteral("file:///etc/passwd"))}, 1},
      {"nothing: bring the application up", {{}, std::nullopt}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(delegate.handleRequest(c.request).status, c.status);
  }
}

// The desktop's token for bringing a window forward goes to the window the
// request brought up last, handed over directly: never through the
// environment, which other threads read.
TEST(HandoffRequests, TheActivationTokenBringsTheRequestsWindowForward) {
  // The window that must receive the token. With none, the activation callback must not be called
  // at all.
  enum class Front { document, welcome, none };
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool reopen;
    QString token;
    Front front;
  };
  const std::vector<Case> cases = {
      {"a file opens on its own", {"a.txt"}, false, QStringLiteral("token-1"), Front::document},
      {"two files open as one comparison",
       {"a.txt", "b.txt"},
       false,
       QStringLiteral("token-2"),
       Front::document},
      {"nothing to open: the welcome window", {}, false, QStringLiteral("token-3"), Front::welcome},
      {"a reopen: the document's window", {}, true, QStringLiteral("token-4"), Front::document},
      {"a request without a token", {"a.txt"}, false, QString(), Front::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture fixture(ControllerFixture::Comparisons::real);
    AppDelegate delegate(*fixture.controller);
    // The QPointer turns null if the window is destroyed before the checks, so no stale address is
    // compared. The environment is looked at inside the callback, because a variable set only
    // around the call would be gone afterwards.
    struct Activation {
      QPointer<QWindow> window;
      QString token;
      bool inEnvironment;
    };
    std::vector<Activation> activations;
    delegate.setWindowActivation([&](QWindow& window, const QString& token) {
      activations.push_back({&window, token, qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")});
      return true;
    });
    // Creates the file and returns its path for use in a request. The QFile closes when the lambda
    // returns, so the text is on disk before anything opens it.
    const auto written = [&](const QString& name) {
      QFile text(fixture.file(name).toLocalFile());
      EXPECT_TRUE(text.open(QIODevice::WriteOnly));
      text.write("a\n");
      return text.fileName();
    };
    fixture.controller->finishLaunching();
    delegate.showWelcome();
    // A reopen needs a document to return to, so one is opened and waited for first. That open
    // brings no token, and the count of one activation below also shows that it caused none.
    if (c.reopen) {
      bool opened = false;
      delegate.openUrls({QUrl::fromLocalFile(written(QStringLiteral("open.txt")))},
                        [&](const QStringList&) { opened = true; });
      ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return opened; }));
    }
    HandoffRequest request;
    for (const char* name : c.files) request.documents.append(written(QLatin1String(name)));
    request.reopen = c.reopen;
    request.activationToken = c.token;
    bool done = false;
    ASSERT_EQ(delegate.handleRequest(request, [&](const HandoffReply&) { done = true; }).status, 0);
    // Only requests with documents are waited for. For the welcome and reopen rows the activation
    // has to be recorded by the time handleRequest returns.
    if (!request.documents.isEmpty()) {
      ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return done; }));
    }

    if (c.front == Front::none) {
      EXPECT_TRUE(activations.empty());
      continue;
    }
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].token, c.token);
    EXPECT_FALSE(activations[0].inEnvironment);
    // The welcome window is the starting choice. Document rows replace it with the last window of
    // the last document in the controller's list.
    QWidget* expected = delegate.welcomeWindow();
    if (c.front == Front::document) {
      ASSERT_FALSE(fixture.controller->documents().empty());
      const auto controllers = fixture.controller->documents().back()->windowControllers();
      ASSERT_FALSE(controllers.empty());
      expected = controllers.back()->window();
    }
    ASSERT_TRUE(expected);
    EXPECT_EQ(activations[0].window, expected->windowHandle());
  }
  // A refused request brings nothing forward.
  ControllerFixture fixture(ControllerFixture::Comparisons::real);
  AppDelegate delegate(*fixture.controller);
  int activated = 0;
  // Counts the call and returns true in one expression, as the count is above zero after the
  // increment.
  delegate.setWindowActivation([&](QWindow&, const QString&) { return ++activated > 0; });
  fixture.controller->finishLaunching();
  delegate.showWelcome();
  // A relative path is refused, so the token that comes with it must reach no window even though
  // the welcome window is there to take it.
  HandoffRequest refused{{QStringLiteral("a.txt")}, std::nullopt};
  refused.activationToken = QStringLiteral("token-5");
  EXPECT_EQ(delegate.handleRequest(refused).status, 1);
  EXPECT_EQ(activated, 0);
}

// What the tool learns and what the user sees when a request's documents
// open or do not.
TEST(HandoffRequests, TheOutcomeIsReportedAndEveryFailurePresented) {
  struct Case {
    const char* name;
    bool comparisonClass;
    std::vector<const char*> files;
    std::optional<QUrl> url;
    int status;
    int failures;  // lines of the outcome's error, and alerts shown
    // The outcome leaves with the last open, before that open's alert
    // could wait for the user.
    std::size_t alertsBeforeOutcome;
  };
  // In the last row both files fail: the first failure is presented, the outcome leaves with the
  // second, and then the second alert follows, giving two lines, two alerts and one alert before
  // the outcome. In the row with the diff link, the link fails and is presented before the file
  // opens, so the status is 1 although the last open succeeded.
  const std::vector<Case> cases = {
      {"two files make one comparison", true, {"a.txt", "b.txt"}, std::nullopt, 0, 0, 0},
      {"a link of a kind with no document", true, {}, link("merge"), 1, 1, 0},
      {"a link of an unknown kind", true, {}, link("elsewhere"), 1, 1, 0},
      {"a file opens after the link beside it failed", true, {"a.txt"}, link("diff"), 1, 1, 1},
      {"no comparison can be made for a file", false, {"a.txt"}, std::nullopt, 1, 1, 0},
      {"nor for two", false, {"a.txt", "b.txt"}, std::nullopt, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture fixture;
    if (!c.comparisonClass) {
      // A type without a class, as when it cannot be made here.
      fixture.controller->registerType(DocumentController::kCompareTextTypeName, {});
      fixture.controller->registerType(DocumentController::kComparisonTypeName, {});
    }
    vantry::test::ScriptedAlerts alerts;
    AppDelegate delegate(*fixture.controller);
    fixture.controller->finishLaunching();
    HandoffRequest request{{}, c.url};
    for (const char* name : c.files)
      request.documents.append(fixture.file(QLatin1String(name)).toLocalFile());

    std::vector<HandoffReply> outcomes;
    std::size_t alertsBeforeOutcome = 0;
    // Counts the alerts while the callback runs. Counted after the pumping below, the number would
    // include the alert of the last open as well.
    const HandoffReply accepted = delegate.handleRequest(request, [&](const HandoffReply& outcome) {
      outcomes.push_back(outcome);
      alertsBeforeOutcome = alerts.shown.size();
    });
    // Acceptance is reported before the result is known, so rows that go on to fail also get 0
    // here. The outcomeFollows flag announces the second reply, which carries the real status.
    EXPECT_EQ(accepted.status, 0);
    EXPECT_TRUE(accepted.outcomeFollows);
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !outcomes.empty(); }));
    // The wait above ends at the first outcome. This one gives a second outcome, or the last
    // open's alert, the chance to turn up before they are counted.
    ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
    ASSERT_EQ(outcomes.size(), 1u) << "one outcome for the whole request";
    EXPECT_EQ(outcomes[0].status, c.status);
    // Skipping empty parts matters for the first row, whose error is empty: a plain split would
    // return one empty string and count one failure instead of none.
    const QStringList lines = outcomes[0].error.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), c.failures) << outcomes[0].error.toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.contains(QStringLiteral("could not be")));
    ASSERT_EQ(alerts.shown.size(), std::size_t(c.failures));
    // An alert's text must be one of the error's lines: the message alone, or the message, a space
    // and the informative text. The tool and the user are thus told the same thing.
    for (const platform::ui::Alert& alert : alerts.shown)
      EXPECT_TRUE(lines.contains(alert.informativeText.isEmpty()
                                     ? alert.messageText
                                     : alert.messageText + QLatin1Char(' ') + alert.informativeText));
    EXPECT_EQ(alertsBeforeOutcome, c.alertsBeforeOutcome);
  }
}

TEST(Launch, TheWelcomeWindowShowsWhileNoDocumentIsOpen) {
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  delegate.launch({});
  EXPECT_TRUE(delegate.haveFinishedLaunching());
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] { return delegate.welcomeWindow() && delegate.welcomeWindow()->isVisible(); }));

  Document* comparison = fixture.controller->openUntitledDocument(false);
  // Waits for the pointer to turn null, which asks for more than a hidden window.
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !delegate.welcomeWindow(); }))
      << "closed (and gone) when a document opens";

  // The controller's list holds the documents and this is a bare pointer, so it is not used again
  // after the close.
  comparison->close();
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return delegate.welcomeWindow() != nullptr; }))
      << "shown again when the last document closes";
  EXPECT_TRUE(delegate.welcomeWindow()->isVisible());
}

TEST(Launch, AfterACrashTheReportIsCountedAndItsUserAsked) {
  ControllerFixture fixture;
  const QString report = AppDelegate::crashReportPath();
  QDir().mkpath(QFileInfo(report).path());
  QFile crashed(report);
  ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
  crashed.write("fatal signal\n");
  crashed.close();
  // The tracker is shared across the process and may have counted crashes already, so the test
  // compares with this reading: 3 before must give 4 after.
  const qint64 crashes = ReviewRequestStateTracker::shared().state().crashCount;
  AppDelegate delegate(*fixture.controller);
  delegate.launch({});
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.crashPrompt() && delegate.crashPrompt()->isVisible(); }));
  EXPECT_EQ(delegate.crashPrompt()->windowTitle(), QStringLiteral("Crash Report"));
  EXPECT_EQ(ReviewRequestStateTracker::shared().state().crashCount, crashes + 1);
  EXPECT_FALSE(QFile::exists(report)) << "taken aside: the next launch does not count it again";
  delegate.crashPrompt()->commentField()->setPlainText(QStringLiteral("It stopped."));
  delegate.crashPrompt()->accept();
  // The report stays in its folder under a name that begins with crash-report and a dot. Nothing
  // is pumped after accept, so the comment has to be in the file when accept returns.
  const QStringList kept = QFileInfo(report).dir().entryList({QStringLiteral("crash-report.*")});
  ASSERT_EQ(kept.size(), 1);
  QFile read(QFileInfo(report).dir().filePath(kept.front()));
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_TRUE(read.readAll().endsWith("It stopped.\n"));
  // A kept report left here would match the pattern next time and make the count of one fail.
  QFile::remove(read.fileName());
}

TEST(Launch, AFileGivenAtLaunchKeepsTheWelcomeWindowAway) {
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  delegate.launch({fixture.file(QStringLiteral("a.txt"))});
  // A welcome window on its way would come through the event loop, so queued work has to run
  // before its absence means anything.
  ASSERT_TRUE(vantry::test::pumpMainPastQueuedWork());
  EXPECT_EQ(fixture.controller->documents().size(), 1u);
  EXPECT_FALSE(delegate.welcomeWindow());
}
