/*
 * Runs comparison documents and their windows against real files and checks what the panes,
 * toolbar, sidebar, shelf and saved package then hold. Most tests share a fixture that opens one
 * document with its window; they fill the shelf through the document, its setters or a drop, call
 * react() to run the reaction and wait for the comparison, and then read the results. Files are
 * read and compared away from the main thread, so a test that starts a comparison by other means
 * waits for comparisonDidFinish or pumps the event loop itself. Kept comparisons land in the
 * folder RecentComparisons names, which outlives a single test and is removed when the fixture
 * ends.
 */
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonContentView.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonDropTarget.h"
#include "app/comparison/ComparisonSidePlaceholder.h"
#include "app/comparison/ComparisonSplitView.h"
#include "app/comparison/ComparisonToolbar.h"
#include "app/comparison/ComparisonWindow.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/comparison/ShelfPlaceholder.h"
#include "app/comparison/sidebar/ShelfSidebar.h"
#include "app/documents/DocumentController.h"
#include "app/documents/RecentComparisons.h"
#include "app/shelf/ComparisonPathControl.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfData.h"
#include "app/shell/ApplicationDocuments.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "app/shell/TelemetrySessionManager.h"
#include "platform/Log.h"
#include "platform/RegularFileReader.h"
#include "platform/UserDefaults.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <random>
#include <set>

#include <sys/stat.h>

using namespace vantry;
using namespace vantry::app;
using namespace std::chrono_literals;

namespace {

// A comparison document with its window, and files in a folder outside the
// temporary folders (beside the test), so that the comparison is kept.
class ComparisonWindowTest : public ::testing::Test {
 protected:
  // The compared files must not count as temporary ones, which are never kept.
  ComparisonWindowTest()
      : folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/comparison-XXXXXX")) {
    // The controller exists once makeWindowControllers() has run, so the pointer is fetched after
    // it. Tests that need a document without a window build their own instead of using this one.
    document = std::make_shared<ComparisonDocument>();
    document->makeWindowControllers();
    controller = document->comparisonWindowController();
    // A new window takes the frame of the last one closed, as a later test checks. The fixed size
    // keeps a test from starting with whatever frame the test before it left behind.
    controller->window()->resize(900, 500);
    controller->showWindow();
  }
  // The packages lie outside the fixture's own folder, so they are removed here by hand. A later
  // test expects this folder not to exist until something is kept, and would fail on a package
  // left over.
  ~ComparisonWindowTest() override { QDir(RecentComparisons::folder()).removeRecursively(); }

  QUrl file(const QString& name, const QByteArray& bytes) const {
    // Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
    // bytes are flushed when `out` is destroyed on return, which is why the caller can compare the
    // file at once.
    const QString path = QDir(folder.path()).filePath(name);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return QUrl::fromLocalFile(path);
  }
  // Runs the shelf reaction now and waits for its comparison, and for any
  // that the shelf's own throttled reaction starts meanwhile.
  void react() {
    // The spy is connected before the reaction starts, so a finish that comes early is recorded as
    // well. A failed assertion in this helper returns from the helper alone; the calling test goes
    // on.
    QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
    document->shelfDidChange();
    // One finish is not enough to stop at: a throttled reaction may start the next comparison
    // while events are processed. The loop ends when nothing is running after a turn of the event
    // loop, which also covers a shelf for which no comparison starts and no signal comes.
    for (;;) {
      QApplication::processEvents();
      if (!controller->isRunning()) break;
      ASSERT_TRUE(finished.wait(20000));
    }
  }
  // Side a is shown in the left pane and side b in the right. The result refers to the pane's own
  // storage, so read it again after a comparison instead of holding on to it.
  const platform::AttributedString& text(ComparisonSide side) const {
    Keel2ViewController* keel2 = controller->keel2ViewController();
    return (side == ComparisonSide::a ? keel2->pane(MergePane::left) : keel2->pane(MergePane::right))
        ->textView()
        ->textStorage()
        ->attributedString();
  }
  ComparisonSidePlaceholder* placeholder(ComparisonSide side) const {
    return controller->splitView()->contentView()->placeholder(side);
  }

  // Declared before the document so that it is destroyed after it: members go in reverse order,
  // and the compared files stay on disk until the document has let go of them.
  QTemporaryDir folder;
  std::shared_ptr<ComparisonDocument> document;
  // Borrowed from the document, not owned. A test that releases the document has to clear this
  // pointer as well.
  ComparisonWindowController* controller = nullptr;
};

}  // namespace

TEST_F(ComparisonWindowTest, TwoFilesAreComparedAndKeptAmongTheRecentComparisons) {
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("New Comparison"));
  EXPECT_TRUE(placeholder(ComparisonSide::a)->isVisible());
  EXPECT_TRUE(placeholder(ComparisonSide::b)->isVisible());

  document->addFileEntries({file(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\n"),
                            file(QStringLiteral("b.txt"), "one\ntwo 2\nthree\nfour\nfive\n")});
  react();
  // U+FE0E after the arrow is the selector for its plain text form. It is part of the title and of
  // the package's file name, so a string with the bare arrow would not match either of them.
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("a.txt \u2194\uFE0E b.txt"));
  EXPECT_FALSE(placeholder(ComparisonSide::a)->isVisible());
  EXPECT_FALSE(placeholder(ComparisonSide::b)->isVisible());
  EXPECT_EQ(controller->changeCount(), 2) << "a modification and an insertion";
  EXPECT_EQ(text(ComparisonSide::b).string(), QStringLiteral("one\ntwo 2\nthree\nfour\nfive\n"));
  EXPECT_EQ(controller->keel2ViewController()->pane(MergePane::right)->highlightFilename(),
            QStringLiteral("b.txt"))
      << "each pane is coloured as its own file";

  const QString package = document->fileUrl().toLocalFile();
  EXPECT_TRUE(RecentComparisons::contains(document->fileUrl())) << package.toStdString();
  EXPECT_EQ(QFileInfo(package).fileName(), QStringLiteral("a.txt \u2194\uFE0E b.txt.vantry"));
  // Read back from disk, not from the document, so this shows that the package was really written
  // by the time react() returned.
  const std::optional<ShelfData> saved = ShelfData::read(package);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entries, document->shelf().entries());

  // Swapping renames the package in its folder; nothing else is left there.
  document->swapSides();
  react();
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("b.txt \u2194\uFE0E a.txt"));
  // `package` still holds the path from before the swap. Just its directory is used, which the
  // renaming leaves in place. Hidden entries are listed too, so a leftover working file would show
  // up next to the renamed package.
  EXPECT_EQ(
      QFileInfo(package).absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList{QStringLiteral("b.txt \u2194\uFE0E a.txt.vantry")});
  EXPECT_EQ(ShelfData::read(document->fileUrl().toLocalFile())->aEntry, document->shelf().aEntry());
}

// Files opened one after the other, as those the application is started
// with: the file that completes the pair is compared at once, since the
// reaction to the first one alone compared nothing; a change once both are
// compared waits for the shelf's interval.
TEST_F(ComparisonWindowTest, TheFileThatCompletesThePairIsComparedAtOnce) {
  // react() is left out of this test on purpose: it would run the reaction by hand, and the timing
  // of the shelf's own reaction is what is checked here.
  document->addFileEntries({file(QStringLiteral("a.txt"), "one\n")});
  // The first file alone is read on the pool, and nothing is compared.
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !controller->isRunning(); }));
  struct Step {
    const char* name;
    const char* added;
    bool comparedAtOnce;
  };
  // The order of the steps matters. The third file meets a pair that the first step has already
  // compared, and so falls under the shelf's interval.
  for (const Step step : {Step{"the second file", "b.txt", true}, Step{"a third file", "c.txt", false}}) {
    SCOPED_TRACE(step.name);
    QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
    const QString name = QString::fromUtf8(step.added);
    document->addFileEntries({file(name, name.toUtf8() + "\n")});
    // Checked before the event loop turns again. A comparison that is running here was therefore
    // started inside addFileEntries(), not by a timer that fired later.
    EXPECT_EQ(controller->isRunning(), step.comparedAtOnce);
    if (step.comparedAtOnce) {
      ASSERT_TRUE(finished.wait(20000));
      EXPECT_EQ(text(ComparisonSide::b).string(), QStringLiteral("b.txt\n"));
    }
  }
}

TEST_F(ComparisonWindowTest, AComparisonOnScreenIsOneUsageSessionCountedForReviews) {
  QTemporaryDir settings;
  platform::UserDefaults defaults(settings.path() + QStringLiteral("/defaults.ini"));
  ReviewRequestStateTracker tracker(defaults);
  const auto sessions = std::make_shared<TelemetrySessionManager>(tracker);
  // The proxy is set before the files are added, so that the session which begins with the
  // comparison is reported to this manager.
  Keel2KitTelemetry::shared().setProxy(sessions);
  document->addFileEntries({file(QStringLiteral("a.c"), "one\n"), file(QStringLiteral("b.c"), "two\n")});
  react();
  EXPECT_EQ(sessions->activeSessionControllers(),
            std::vector<Keel2ViewController*>{controller->keel2ViewController()});
  const QMap<QString, QString> properties =
      TelemetrySessionManager::viewSessionProperties(controller->keel2ViewController());
  EXPECT_EQ(properties.value(QStringLiteral("isGit")), QStringLiteral("false"));
  EXPECT_EQ(properties.value(QStringLiteral("isMerge")), QStringLiteral("false"));
  EXPECT_EQ(properties.value(QStringLiteral("fileExtension")), QStringLiteral("vantry")) << "the package's";
  // Each load starts the view's session again; leaving the screen ends the last.
  QApplication::processEvents();
  // Read after the event loop has turned, so sessions ended by earlier loads are already counted.
  // Hiding the window then has to add exactly one to this number.
  const qint64 before = tracker.state().diffSessionCount;
  controller->window()->hide();
  EXPECT_TRUE(sessions->activeSessionControllers().empty());
  QApplication::processEvents();
  EXPECT_EQ(tracker.state().diffSessionCount, before + 1);
  // The telemetry object is shared by the whole process, while the tracker and the defaults behind
  // the proxy are locals of this test. The proxy is taken off before they are destroyed.
  Keel2KitTelemetry::shared().setProxy(nullptr);
}

TEST_F(ComparisonWindowTest, ASideWithoutTextIsReportedThereAndNeverComparedAsEmpty) {
  document->addFileEntries(
      {file(QStringLiteral("a.txt"), "one\ntwo\n"), file(QStringLiteral("b.txt"), "one\n")});
  react();
  // Side a and side b differ at first, so the count of 0 expected in the cases below is a real
  // change of state and not the value the window began with.
  ASSERT_GT(controller->changeCount(), 0);

  QDir(folder.path()).mkdir(QStringLiteral("folder"));
  const QString pipe = QDir(folder.path()).filePath(QStringLiteral("pipe"));
  // Opening a pipe for reading blocks until something opens it for writing. A reader that did not
  // look at the kind of file first would hang here instead of reporting a failure.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << "nobody ever writes to it";
  const QUrl large = file(QStringLiteral("large.log"), QByteArray());
  // One byte above the bound is the smallest size that must be refused. Growing an empty file this
  // way leaves a hole, so the test does not have to write the bytes.
  ASSERT_TRUE(QFile::resize(large.toLocalFile(), platform::RegularFileReader::kMaximumSize + 1)) << "sparse";
  struct Case {
    const char* name;
    QUrl url;
    const char* reason;
  };
  // The last case passes its length because the bytes include a NUL, at which a QByteArray built
  // from the bare literal would end.
  const std::vector<Case> cases{
      {"a named pipe", QUrl::fromLocalFile(pipe), "not a regular file"},
      {"an endless device", QUrl::fromLocalFile(QStringLiteral("/dev/zero")), "not a regular file"},
      {"a file too large", large, "larger than"},
      {"a missing file", QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("gone.txt"))),
       "cannot be read"},
      {"a folder", QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("folder"))), "folder"},
      {"bytes no encoding decodes", file(QStringLiteral("odd.txt"), QByteArray("\xff\xfe\x00\xdc\x41", 5)),
       "cannot be read as text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Side b alone is replaced. Side a keeps a.txt through the whole table, which is how the
    // checks can tell that a failure on one side leaves the text of the other in its pane.
    document->shelf().setBEntry(ShelfEntry::file(c.url));
    react();
    ASSERT_TRUE(placeholder(ComparisonSide::b)->isVisible());
    // Asserted, not just expected, because the checks below dereference the failure.
    ASSERT_TRUE(placeholder(ComparisonSide::b)->failure());
    EXPECT_EQ(placeholder(ComparisonSide::b)->failure()->fileName, c.url.fileName());
    EXPECT_TRUE(placeholder(ComparisonSide::b)->message().contains(c.url.fileName()));
    EXPECT_TRUE(placeholder(ComparisonSide::b)->failure()->reason.contains(QLatin1String(c.reason)))
        << placeholder(ComparisonSide::b)->failure()->reason.toStdString();
    EXPECT_EQ(text(ComparisonSide::b).length(), 0) << "the previous file's text is gone";
    EXPECT_EQ(text(ComparisonSide::a).string(), QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(controller->changeCount(), 0) << "nothing was compared";
    EXPECT_FALSE(placeholder(ComparisonSide::a)->isVisible());
  }
}

// Bytes with a NUL among the first 8,000 are no text, whichever side holds
// them; a wide text whose NULs its mark explains is still text.
TEST_F(ComparisonWindowTest, BinaryFilesShowTheBinaryViewAndOfferNoMerge) {
  // The length is given because the literal contains NUL bytes. Without it the array would end
  // after 8 bytes, before the first NUL, and would no longer be binary by the rule tested here.
  const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);
  const QUrl text = file(QStringLiteral("a.txt"), "one\n");
  struct Case {
    const char* name;
    QUrl a;
    QUrl b;
    bool binary;
  };
  // The third case marks the boundary: 8,000 letters fill the positions 0 to 7,999, so the NUL at
  // position 8,000 is the first one that no longer counts. The text cases follow the binary ones
  // in the same window, so they also check that it leaves the binary view again.
  const std::vector<Case> cases{
      {"two images", file(QStringLiteral("a.png"), png), file(QStringLiteral("b.png"), png + "x"), true},
      {"text against an image", text, file(QStringLiteral("c.png"), png), true},
      {"a NUL past the first 8,000 bytes", text,
       file(QStringLiteral("late.txt"), QByteArray(8000, 'a') + '\0'), false},
      {"UTF-16 with its mark", text,
       file(QStringLiteral("wide.txt"), QByteArray("\xff\xfeo\x00n\x00e\x00\n\x00", 10)), false},
  };
  OneTwoWayTabViewController* tabs = controller->keel2ViewController()->oneTwoWayTabViewController();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are set before the reaction runs, so the window compares the new pair and not one
    // new file with a file of the previous case.
    document->shelf().setAEntry(ShelfEntry::file(c.a));
    document->shelf().setBEntry(ShelfEntry::file(c.b));
    react();
    EXPECT_EQ(controller->hasBinarySide(), c.binary);
    EXPECT_EQ(tabs->selectedTab() == OneTwoWayTabViewController::binary, c.binary);
    EXPECT_EQ(document->canStartMerge(), !c.binary);
    EXPECT_FALSE(placeholder(ComparisonSide::b)->isVisible()) << "a binary file is no failure";
  }
}

TEST_F(ComparisonWindowTest, FilesAreReadOffTheMainThreadAndASupersededReadDeliversNothing) {
  const QUrl a = file(QStringLiteral("a.txt"), "one\n");
  const QUrl first = file(QStringLiteral("first.txt"), "first\n");
  const QUrl second = file(QStringLiteral("second.txt"), "second\n");
  document->addFileEntries({a, first});
  react();
  // Only the starts below compare; the shelf's own reactions stay out.
  document->setUpdatingEnabled(false);
  // Created after the first comparison has finished, so the count starts at zero and one finish is
  // expected from the two starts that follow.
  QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
  document->shelf().setBEntry(ShelfEntry::file(first));
  controller->startComparison();
  // The event loop has not turned since the start, so no result can have reached the main thread
  // yet. The same holds for the second start below, which therefore surely supersedes the first.
  EXPECT_TRUE(controller->isRunning()) << "the files are read on the pool";
  EXPECT_FALSE(placeholder(ComparisonSide::b)->isVisible()) << "a side being read is no empty side";
  document->shelf().setBEntry(ShelfEntry::file(second));
  controller->startComparison();
  ASSERT_TRUE(finished.wait(20000));
  // Every read has ended and had its chance to deliver.
  QThreadPool::globalInstance()->waitForDone();
  // An idle pool is not enough: a result handed to the main thread waits in its event queue until
  // this turn. Counting the signals earlier could miss a delivery that should not have happened.
  QApplication::processEvents();
  EXPECT_EQ(finished.size(), 1) << "the superseded read delivered nothing";
  // A side's state changes its type as it goes along: it holds the text as a QString once the file
  // is read, which the next test waits for, and ComparedText after the comparison has finished.
  EXPECT_EQ(controller->sideText(ComparisonSide::b), SideText(ComparedText{}));
  EXPECT_EQ(text(ComparisonSide::b).string(), QStringLiteral("second\n"));

  // A read whose window is gone hands nothing to it.
  document->shelf().setBEntry(ShelfEntry::file(first));
  controller->startComparison();
  // The document is closed and released while the read may still be under way on the pool. What
  // follows lets that read end and turns the event loop, so a delivery to the destroyed window
  // would come to light within this test.
  document->close();
  document.reset();
  controller = nullptr;
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();
  // processEvents() called outside a running event loop leaves objects given to deleteLater()
  // waiting. Sending these events by hand makes their deletion part of the test.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ComparisonWindowTest, AComparisonSupersededWhileItsEngineRunsStopsTheEngine) {
  // Large enough that the engine is still at work when the next start
  // comes, one main-thread turn after it began.
  QByteArray left;
  QByteArray right;
  for (int line = 0; line < 120000; ++line) {
    const QByteArray number = QByteArray::number(line);
    left += "line " + number + " of the left side\n";
    right +=
        line % 3 == 0 ? "changed " + number + " on the right\n" : "line " + number + " of the left side\n";
  }
  const QUrl a = file(QStringLiteral("a.txt"), left);
  const QUrl b = file(QStringLiteral("b.txt"), right);
  // Equal to the first line of the left file, and 24 characters long with its line break. The
  // superseded right side would run to more than two million characters, so the length checked at
  // the end tells the two apart.
  const QUrl small = file(QStringLiteral("small.txt"), "line 0 of the left side\n");
  // Turned off before the shelf is filled, so that the two explicit starts are the ones whose
  // results are counted.
  document->setUpdatingEnabled(false);
  document->shelf().setAEntry(ShelfEntry::file(a));
  document->shelf().setBEntry(ShelfEntry::file(b));

  // The engine may log from a pool thread while the main thread looks at `stops`, so both take
  // this lock.
  std::mutex mutex;
  QStringList stops;
  // The log message is the one sign of the engine stopping that this test can see. Debug logging
  // is switched on for it and off again at the end.
  platform::Log::setDebugEnabled(true);
  platform::Log::setObserver([&](const platform::LogEntry& entry) {
    std::lock_guard lock(mutex);
    if (entry.message.startsWith(QStringLiteral("The two-way compare stopped on cancellation")))
      stops.append(entry.message);
  });
  QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
  controller->startComparison();
  // Once both sides are read, the engine runs.
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] { return std::holds_alternative<QString>(controller->sideText(ComparisonSide::b)); }, 120s));
  // Makes sure there is still an engine to supersede. If the comparison had already finished, the
  // next start would cancel nothing and the wait for the message would run out.
  ASSERT_TRUE(controller->isRunning());
  document->shelf().setBEntry(ShelfEntry::file(small));
  controller->startComparison();
  // A pass of the engine ends before it sees the cancellation: under a
  // sanitizer on a busy machine that takes tens of seconds.
  const bool stopped = vantry::test::pumpMainUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !stops.isEmpty();
      },
      120s);
  // The newer comparison may finish before or after the old engine reports its stop, so the two
  // are waited for separately and in no fixed order of arrival.
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !finished.isEmpty(); }, 120s));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  // The observer refers to `mutex` and `stops`, both locals. It is removed once the pool is idle,
  // when no engine is left that could still log into them.
  platform::Log::setObserver(nullptr);
  platform::Log::setDebugEnabled(false);
  EXPECT_TRUE(stopped) << "the superseded engine stopped between its passes";
  EXPECT_EQ(finished.size(), 1) << "the superseded comparison was never shown";
  EXPECT_EQ(controller->sideText(ComparisonSide::b), SideText(ComparedText{}));
  EXPECT_TRUE(text(ComparisonSide::b).string().startsWith(QStringLiteral("line 0 of the left side\n")));
  EXPECT_LT(text(ComparisonSide::b).length(), 100) << "the pane shows the newer comparison";
}

TEST_F(ComparisonWindowTest, TemporaryFilesAreComparedButNotKept) {
  QTemporaryDir temporary(vantry::app::test::temporaryItemFolderPattern());
  for (const char* name : {"x.txt", "y.txt"}) {
    QFile out(QDir(temporary.path()).filePath(QLatin1String(name)));
    out.open(QIODevice::WriteOnly);
    // Each file holds its own name without a line break. The two differ in their single line,
    // hence the one change expected below.
    out.write(name);
  }
  document->addFileEntries({QUrl::fromLocalFile(QDir(temporary.path()).filePath(QStringLiteral("x.txt"))),
                            QUrl::fromLocalFile(QDir(temporary.path()).filePath(QStringLiteral("y.txt")))});
  react();
  EXPECT_EQ(controller->changeCount(), 1);
  EXPECT_TRUE(document->fileUrl().isEmpty());
  // Not even the folder may have been created. This relies on the fixture removing it after each
  // test that kept something.
  EXPECT_FALSE(QDir(RecentComparisons::folder()).exists());

  // The two temporary files stay on the shelf. One entry of another kind is enough for the package
  // to be written.
  document->shelf().add({ShelfEntry::clipping(QStringLiteral("kept"))});
  react();
  EXPECT_TRUE(RecentComparisons::contains(document->fileUrl())) << "a clipping is worth keeping";
  EXPECT_FALSE(controller->splitView()->isSidebarCollapsed()) << "a third entry opens the sidebar";
}

TEST_F(ComparisonWindowTest, ScratchFilesUnderTmpAreHeadedByTheirNamesAndKept) {
  // Where the user keeps scratch files, and where git's difftool puts its
  // copies under the names git gives them.
  QTemporaryDir scratch(QStringLiteral("/tmp/scratch-XXXXXX"));
  // Being under the system's temporary folder does not by itself make a file temporary. The folder
  // pattern of the previous test does, and its comparison is not kept; this one is.
  ASSERT_TRUE(scratch.isValid());
  std::array<QUrl, 2> urls;
  for (size_t k = 0; k < urls.size(); ++k) {
    const QString path =
        QDir(scratch.path()).filePath(k == 0 ? QStringLiteral("left.txt") : QStringLiteral("right.txt"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(k == 0 ? "left\n" : "right\n");
    urls[k] = QUrl::fromLocalFile(path);
  }
  document->addFileEntries({urls[0], urls[1]});
  react();
  for (ComparisonSide side : {ComparisonSide::a, ComparisonSide::b}) {
    SCOPED_TRACE(side == ComparisonSide::a ? "A" : "B");
    ComparisonPathControl* path = controller->pathControl(side);
    ASSERT_TRUE(path->isVisible());
    EXPECT_EQ(path->components().last(),
              side == ComparisonSide::a ? QStringLiteral("left.txt") : QStringLiteral("right.txt"));
  }
  EXPECT_FALSE(controller->window()->windowTitle().contains(QStringLiteral("Temporary Item")));
  EXPECT_TRUE(RecentComparisons::contains(document->fileUrl())) << "a comparison of scratch files is kept";
}

// The application notes a comparison kept for the first time among the
// recent ones, which prunes them: the new package must survive it.
TEST(ComparisonKeeping, AComparisonKeptForTheFirstTimeSurvivesThePruningItStarts) {
  vantry::app::test::ControllerFixture fixture;
  ASSERT_EQ(&platform::ui::DocumentController::shared(), fixture.controller.get())
      << "the application's controller is the one documents note their files with";
  const auto document = std::make_shared<ComparisonDocument>();
  // The document is handed to the controller first, since the check on recentDocumentUrls() needs
  // the saved package to be noted with this very controller.
  fixture.controller->addDocument(document);
  QTemporaryDir folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/keep-XXXXXX"));
  QList<QUrl> files;
  for (const char* name : {"a.txt", "b.txt"}) {
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(name);
    out.close();
    files.append(QUrl::fromLocalFile(path));
  }
  document->addFileEntries(files);
  // Called without a window: the document saves its package from the shelf alone. The package has
  // its place when the call returns, since its URL is read on the next line.
  document->shelfDidChange();
  const QUrl package = document->fileUrl();
  ASSERT_TRUE(RecentComparisons::contains(package)) << package.toString().toStdString();
  // The package is looked at behind this call, so that a pruning started by the saving has had its
  // chance to delete it. Checked earlier, the package could still be there and vanish a moment
  // later.
  RecentComparisons::afterPruning([] {});
  EXPECT_TRUE(QFileInfo::exists(package.toLocalFile()));
  EXPECT_TRUE(ShelfData::read(package.toLocalFile()));
  EXPECT_TRUE(fixture.controller->recentDocumentUrls().contains(package));
  document->close();
  RecentComparisons::afterPruning([] {});
  QDir(RecentComparisons::folder()).removeRecursively();
}

TEST_F(ComparisonWindowTest, ASavedPackageOpensThroughTheDocumentController) {
  document->addFileEntries({file(QStringLiteral("a.txt"), "one\n"), file(QStringLiteral("b.txt"), "two\n")});
  react();
  const QUrl package = document->fileUrl();
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults(defaultsFolder.filePath(QStringLiteral("defaults")));
  DocumentController documents(defaults);
  // The controller learns the application's document types here, so this comes before it is asked
  // for the type of a package or told to open one.
  registerApplicationDocuments(documents);
  EXPECT_EQ(documents.typeForContents(package), DocumentController::kComparisonTypeName);
  // Filled in by the callback, which has run by the time openDocument() returns, since the pointer
  // is used right after. It is used while `documents` is still alive.
  platform::ui::Document* opened = nullptr;
  documents.openDocument(package, true, [&](platform::ui::Document* made, bool, const auto& error) {
    EXPECT_FALSE(error);
    opened = made;
  });
  auto* comparison = dynamic_cast<ComparisonDocument*>(opened);
  ASSERT_TRUE(comparison);
  // Two separate documents are compared here, so equality is that of the entries' contents: the
  // files and sides survived the way through the package.
  EXPECT_EQ(comparison->shelf().entries(), document->shelf().entries());
  EXPECT_EQ(comparison->shelf().bEntry(), document->shelf().bEntry());
  // The lookup gives a factory, which is called at once. The document it makes is a temporary and
  // lives until the end of this statement, long enough for the cast.
  EXPECT_TRUE(dynamic_cast<ComparisonDocument*>(
      documents.documentClassForType(DocumentController::kCompareTextTypeName)().get()));
}

TEST_F(ComparisonWindowTest, LineEndingsDifferUnlessWhiteSpaceIsIgnored) {
  document->addFileEntries({file(QStringLiteral("crlf.txt"), "one\r\ntwo\r\nthree\r\n"),
                            file(QStringLiteral("lf.txt"), "one\ntwo\nthree\n")});
  react();
  EXPECT_GT(controller->changeCount(), 0);
  // Created before the toggle, because the toggle itself starts the comparison whose end is
  // awaited. With white space ignored, the carriage returns are the only difference and drop out,
  // which leaves no changes.
  QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
  controller->toggleIgnoreWhitespace();
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_TRUE(controller->isIgnoringWhitespace());
  EXPECT_EQ(controller->changeCount(), 0);
}

TEST_F(ComparisonWindowTest, TheToolbarFollowsTheComparison) {
  ComparisonToolbar* toolbar = controller->toolbar();
  EXPECT_FALSE(toolbar->navigationControl()->isEnabled()) << "nothing to step through";
  EXPECT_EQ(toolbar->titleLabel()->text(), QStringLiteral("New Comparison"));

  document->addFileEntries({file(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\n"),
                            file(QStringLiteral("b.txt"), "one\n2\nthree\n4\n")});
  react();
  EXPECT_EQ(toolbar->titleLabel()->text(), QStringLiteral("a.txt \u2194\uFE0E b.txt"));
  EXPECT_TRUE(toolbar->navigationControl()->isEnabled());
  // The keys named are the ones this system's keyboard has.
  EXPECT_EQ(toolbar->navigationControl()->segmentToolTip(0),
            QStringLiteral("Go to previous change (Alt+\u2191)"));
  EXPECT_EQ(toolbar->navigationControl()->segmentToolTip(1),
            QStringLiteral("Go to next change (Alt+\u2193)"));
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 1 of 2"));
  // The argument numbers the segments as the tool tips above do: 1 goes to the next change, 0 to
  // the previous one.
  controller->navUpOrDown(1);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 2 of 2"));
  controller->navUpOrDown(0);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 1 of 2"));

  QSignalSpy finished(controller, &ComparisonWindowController::comparisonDidFinish);
  toolbar->ignoreWhitespaceAction()->trigger();
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_TRUE(toolbar->ignoreWhitespaceAction()->isChecked());

  // The same file on both sides is never compared: nothing to step through.
  document->shelf().setBEntry(document->shelf().aEntry());
  // No finish signal comes in this case. react() returns because nothing is running, not because a
  // comparison has ended.
  react();
  EXPECT_FALSE(toolbar->navigationControl()->isEnabled());
  EXPECT_FALSE(toolbar->changeSummary()->isShown());
}

// A screen reader walks the window as it shows: the toolbar before the
// panes, and in the split the shelf's sidebar before the comparison.
TEST_F(ComparisonWindowTest, TheAccessibleTreeFollowsTheWindowsOrderOnScreen) {
  // Collects the children in the order in which the accessible tree lists them. A parent without
  // an accessible interface gives an empty list, which the presence checks below turn into a
  // failure.
  const auto objectsUnder = [](QObject* parent) {
    std::vector<QObject*> objects;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(parent);
    for (int index = 0; node && index < node->childCount(); ++index)
      objects.push_back(node->child(index)->object());
    return objects;
  };
  // An object that is not in the list gets the list's size as its index, one past the last valid
  // one.
  const auto indexOf = [](const std::vector<QObject*>& objects, const QObject* object) {
    return std::ranges::find(objects, object) - objects.begin();
  };
  const std::vector<QObject*> window = objectsUnder(controller->window());
  ComparisonSplitView* split = controller->splitView();
  // Needed before the order is compared: a missing split would have the index one past the end,
  // and the toolbar would then seem to come before it.
  ASSERT_LT(indexOf(window, split), std::ssize(window));
  EXPECT_LT(indexOf(window, controller->toolbar()), indexOf(window, split));
  const std::vector<QObject*> items = objectsUnder(split);
  ASSERT_LT(indexOf(items, split->widget(1)), std::ssize(items));
  EXPECT_LT(indexOf(items, split->widget(0)), indexOf(items, split->widget(1)));
  // This is the object name Qt gives the button that shows the items a narrow toolbar has no room
  // for. The toolbar creates it itself, so it has to be looked up by name.
  auto* more = controller->toolbar()->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->accessibleName(), QStringLiteral("More toolbar items"));
}

// Tab walks through the toolbar's buttons, which a toolbar leaves out of the
// focus chain of its own accord.
TEST_F(ComparisonWindowTest, TabReachesTheToolbarButtons) {
  document->addFileEntries(
      {file(QStringLiteral("a.txt"), "one\ntwo\n"), file(QStringLiteral("b.txt"), "one\n2\n")});
  react();
  ComparisonToolbar* toolbar = controller->toolbar();
  QWidget* window = controller->window();
  // QApplication::focusWidget() reports a widget of the active window, so the window has to be
  // active before the keys and focus checks below mean anything.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The change navigation is among them, and it is disabled while there is nothing to step
  // through. That is why the test compares two differing files first: Tab passes over a disabled
  // widget.
  const std::vector<std::pair<const char*, QWidget*>> buttons = {
      {"sidebar", toolbar->widgetForAction(toolbar->sidebarAction())},
      {"add", toolbar->addButton()},
      {"ignore whitespace", toolbar->widgetForAction(toolbar->ignoreWhitespaceAction())},
      {"merge", toolbar->widgetForAction(toolbar->mergeAction())},
      {"change navigation", toolbar->navigationControl()},
  };
  std::set<QWidget*> reached;
  toolbar->addButton()->setFocus(Qt::OtherFocusReason);
  // The walk does not stop when it comes round to its start; the bound of 100 steps ends it. A set
  // is used because the same widgets are met again on later rounds.
  for (int step = 0; step < 100 && QApplication::focusWidget(); ++step) {
    reached.insert(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (const auto& [name, button] : buttons) {
    SCOPED_TRACE(name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(reached.contains(button));
  }
}

// The change navigation, reached by Tab, steps from the keyboard: Left and
// Right pick its segment, which a frame shows, and Space, Return or Enter
// push it.
TEST_F(ComparisonWindowTest, TheChangeNavigationStepsFromTheKeyboard) {
  document->addFileEntries({file(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\n"),
                            file(QStringLiteral("b.txt"), "one\n2\nthree\n4\n")});
  react();
  ComparisonToolbar* toolbar = controller->toolbar();
  TrackingSegmentedControl* navigation = toolbar->navigationControl();
  QWidget* window = controller->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(navigation->isEnabled());
  // Taken before the focus moves, as the picture to compare with. The frame has no other outward
  // sign here, so the test looks at the pixels.
  const QImage unfocused = navigation->grab().toImage();
  toolbar->addButton()->setFocus(Qt::OtherFocusReason);
  // Stops at the control itself, since one more Tab would leave it. While no widget has the focus,
  // the key goes to the window, so the walk can still begin.
  for (int step = 0; step < 100 && QApplication::focusWidget() != navigation; ++step)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), navigation);
  ASSERT_EQ(navigation->focusedSegment(), 0);
  const QImage onPrevious = navigation->grab().toImage();
  EXPECT_NE(onPrevious, unfocused) << "the focus shows";
  ASSERT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 1 of 2"));

  QTest::keyClick(navigation, Qt::Key_Right);
  EXPECT_EQ(navigation->focusedSegment(), 1);
  EXPECT_NE(navigation->grab().toImage(), onPrevious) << "the frame moved to the next segment";
  QTest::keyClick(navigation, Qt::Key_Right);
  EXPECT_EQ(navigation->focusedSegment(), 1) << "no segment beyond the last";
  // The segment was moved from 0 to 1 above, so the push steps from change 1 to 2. Left and Return
  // then take segment 0 back to change 1, and Right with Enter goes to change 2 again. Each of the
  // three keys thus has a visible effect of its own.
  QTest::keyClick(navigation, Qt::Key_Space);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 2 of 2"));
  QTest::keyClick(navigation, Qt::Key_Left);
  QTest::keyClick(navigation, Qt::Key_Return);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 1 of 2"));
  QTest::keyClick(navigation, Qt::Key_Right);
  // The modifier marks the Enter key of the number pad, which is a different key from Return.
  QTest::keyClick(navigation, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 2 of 2"));
  EXPECT_EQ(QApplication::focusWidget(), navigation) << "the keys keep the focus where it is";
}

// The window opens with the keyboard in the left pane, where Alt+Down steps
// at once; Tab never stops on a control out of sight, the collapsed
// sidebar's list among them, and the sidebar gives up the focus it holds as
// it collapses.
TEST_F(ComparisonWindowTest, TheKeyboardStartsInTheLeftPaneAndTabSkipsWhatIsOutOfSight) {
  document->addFileEntries({file(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\n"),
                            file(QStringLiteral("b.txt"), "one\n2\nthree\n4\n")});
  react();
  QWidget* window = controller->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  MergeToolTextView* left = controller->keel2ViewController()->pane(MergePane::left)->textView();
  ASSERT_EQ(QApplication::focusWidget(), left);
  ComparisonToolbar* toolbar = controller->toolbar();
  ASSERT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 1 of 2"));
  QTest::keyClick(left, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(toolbar->changeSummary()->text(), QStringLiteral("Change 2 of 2"));

  ComparisonSplitView* split = controller->splitView();
  ShelfSidebar* list = split->shelfSidebar();
  // The widgets Tab stops on, from the left pane once round the window.
  const auto tabStops = [&] {
    // The left pane is where the round begins and ends, so it is not in the list. The walk also
    // ends when the focus is lost, since the next key would have no widget to go to.
    std::vector<QWidget*> stops;
    left->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < 100; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      if (!focused || focused == left) break;
      stops.push_back(focused);
    }
    return stops;
  };
  // The open state comes last for a reason: the part after this loop puts the focus in the
  // sidebar's list, which has to be on screen for that.
  for (const bool collapsed : {true, false}) {
    SCOPED_TRACE(collapsed ? "collapsed" : "open");
    split->setSidebarCollapsed(collapsed);
    QApplication::processEvents();
    ASSERT_EQ(split->isSidebarCollapsed(), collapsed);
    const std::vector<QWidget*> stops = tabStops();
    EXPECT_FALSE(stops.empty());
    for (QWidget* stop : stops) {
      SCOPED_TRACE(stop->metaObject()->className());
      EXPECT_TRUE(stop->isVisible());
      // A widget can count as visible and still lie outside the window, so its rectangle is also
      // mapped into the window's coordinates and checked there.
      EXPECT_TRUE(QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).intersects(window->rect()))
          << "a stop out of sight";
    }
    EXPECT_EQ(std::ranges::count(stops, list), collapsed ? 0 : 1);
  }

  list->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), list);
  split->setSidebarCollapsed(true);
  // Read straight after the collapse, without turning the event loop: the focus has to move as
  // part of the call.
  EXPECT_EQ(QApplication::focusWidget(), left);
}

TEST_F(ComparisonWindowTest, HeadingsAndDropsFollowTheSides) {
  const QUrl a = file(QStringLiteral("a.txt"), "one\n");
  const QUrl b = file(QStringLiteral("b.txt"), "two\n");
  const QUrl c = file(QStringLiteral("c.txt"), "three\n");
  ComparisonPathControl* aPath = controller->pathControl(ComparisonSide::a);
  ComparisonPathControl* bPath = controller->pathControl(ComparisonSide::b);
  EXPECT_FALSE(aPath->isVisible()) << "an empty side shows no path";

  QMimeData files;
  // The first drop puts b on side b, and c takes the free side a. The clipping then takes side a
  // over, while c stays on the shelf. With both web links refused, the shelf ends with b, c and
  // the clipping, the three entries expected below.
  files.setUrls({b, c, QUrl(QStringLiteral("https://example.com/d.txt"))});
  EXPECT_TRUE(controller->dropTarget(ComparisonSide::b)->drop(files));
  QMimeData clipping;
  clipping.setText(QStringLiteral("dropped words"));
  EXPECT_TRUE(controller->dropTarget(ComparisonSide::a)->drop(clipping));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/e.txt"))});
  EXPECT_FALSE(controller->dropTarget(ComparisonSide::a)->drop(web)) << "a web link is refused";
  react();

  const Shelf& shelf = document->shelf();
  EXPECT_EQ(shelf.aEntry(), ShelfEntry::clipping(QStringLiteral("dropped words")));
  EXPECT_EQ(shelf.bEntry(), ShelfEntry::file(b));
  EXPECT_EQ(shelf.entries().size(), 3);
  EXPECT_FALSE(aPath->isVisible()) << "a clipping has no path";
  EXPECT_TRUE(bPath->isVisible());
  EXPECT_EQ(bPath->components().last(), QStringLiteral("b.txt"));
  EXPECT_EQ(bPath->components().first(), QStringLiteral("/"));
  document->shelf().setAEntry(ShelfEntry::file(a));
  react();
  EXPECT_TRUE(aPath->isVisible());
}

TEST_F(ComparisonWindowTest, PastesAndDropsFillTheSidesTheyName) {
  const ShelfEntry x = ShelfEntry::file(file(QStringLiteral("x.txt"), "x\n"));
  const ShelfEntry y = ShelfEntry::file(file(QStringLiteral("y.txt"), "y\n"));
  const ShelfEntry p = ShelfEntry::file(file(QStringLiteral("p.txt"), "p\n"));
  const ShelfEntry q = ShelfEntry::file(file(QStringLiteral("q.txt"), "q\n"));
  const ShelfEntry clip = ShelfEntry::clipping(QStringLiteral("text"));
  struct Case {
    const char* name;
    QList<ShelfEntry> before;
    QList<QUrl> urls;
    QString text;
    std::optional<ComparisonSide> side;
    QList<ShelfEntry> entries;
    std::optional<ShelfEntry> a, b;
  };
  // The first file goes to the named side and a second one to the other: x and y dropped on side b
  // give a = y and b = x, though the shelf keeps them in the order x, y. An entry pushed off its
  // side stays on the shelf and is not moved across, which is why text on side a leaves side b
  // empty.
  const std::vector<Case> cases{
      {"two files, no side", {}, {*x.url(), *y.url()}, QString(), std::nullopt, {x, y}, x, y},
      {"two files on side B", {}, {*x.url(), *y.url()}, QString(), ComparisonSide::b, {x, y}, y, x},
      {"a file on side A of two", {p, q}, {*x.url()}, QString(), ComparisonSide::a, {p, q, x}, x, q},
      {"text, no side", {x}, {}, QStringLiteral("text"), std::nullopt, {x, clip}, x, clip},
      {"text on side A leaves side B",
       {x},
       {},
       QStringLiteral("text"),
       ComparisonSide::a,
       {x, clip},
       clip,
       std::nullopt},
      {"files win over text",
       {},
       {*x.url()},
       QStringLiteral("text"),
       ComparisonSide::a,
       {x},
       x,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shelf& shelf = document->shelf();
    // The document is reused, so its sides and entries are emptied for each case. Adding `before`
    // then fills the free sides in order: p and q start on a and b.
    shelf.setAEntry(std::nullopt);
    shelf.setBEntry(std::nullopt);
    shelf.setEntries({});
    shelf.add(c.before);
    QMimeData data;
    // Set only when the case has such data, since setting an empty value could still offer that
    // format to the code under test.
    if (!c.urls.isEmpty()) data.setUrls(c.urls);
    if (!c.text.isEmpty()) data.setText(c.text);
    EXPECT_TRUE(addShelfEntries(data, c.side, *document));
    EXPECT_EQ(shelf.entries(), c.entries);
    EXPECT_EQ(shelf.aEntry(), c.a);
    EXPECT_EQ(shelf.bEntry(), c.b);
  }
  EXPECT_FALSE(addShelfEntries(QMimeData(), std::nullopt, *document));
}

TEST_F(ComparisonWindowTest, OpenFileOnASidePutsTheFirstChosenFileThere) {
  const QUrl x = file(QStringLiteral("x.txt"), "x\n");
  const QUrl y = file(QStringLiteral("y.txt"), "y\n");
  {
    // In place before the click, because the click opens the file dialog and needs its answer. It
    // goes out of scope with the block, so no later dialog is answered from it.
    vantry::test::ScriptedFilePanel panel;
    panel.choices = {{x, y}};
    placeholder(ComparisonSide::b)->openButton()->click();
  }
  EXPECT_EQ(document->shelf().bEntry(), ShelfEntry::file(x));
  EXPECT_EQ(document->shelf().aEntry(), ShelfEntry::file(y));
}

// The Open File… button shows a page, the theme's icon for opening a
// document, not the lines of text that the theme's generic text icon is at
// a button's size.
TEST_F(ComparisonWindowTest, OpenFileShowsAFileIcon) {
  QToolButton* open = placeholder(ComparisonSide::a)->openButton();
  const QSize size = open->iconSize();
  // The button's symbol is tinted: its shape is its opacity.
  const auto shape = [size](const QIcon& icon) {
    // Converting to this format keeps the opacity alone, so the tint has no part in the
    // comparison.
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_Alpha8);
  };
  // Without this icon in the theme, the comparison below would be made with an empty image and say
  // nothing about the button.
  ASSERT_FALSE(QIcon::fromTheme(QStringLiteral("document-open")).isNull());
  EXPECT_EQ(shape(open->icon()), shape(QIcon::fromTheme(QStringLiteral("document-open"))));
  EXPECT_NE(shape(open->icon()), shape(QIcon::fromTheme(QStringLiteral("text-x-generic"))));
}

TEST_F(ComparisonWindowTest, ATitleTooLongForAFileNameIsShortened) {
  const QString longName = QString(200, QLatin1Char('n'));
  // Each file name has 205 characters and is valid by itself. The title joins both with the arrow,
  // which makes over 400 bytes in UTF-8, too long for a single file name on common file systems.
  document->addFileEntries(
      {file(longName + QStringLiteral("1.txt"), "one\n"), file(longName + QStringLiteral("2.txt"), "two\n")});
  react();
  ASSERT_TRUE(RecentComparisons::contains(document->fileUrl())) << "the comparison was kept";
  const QString name = QFileInfo(document->fileUrl().toLocalFile()).fileName();
  // Measured in UTF-8 bytes, not characters, as the limit is one of bytes and the arrow alone
  // takes several.
  EXPECT_LE(name.toUtf8().size(), RecentComparisons::kMaximumFileNameBytes);
  EXPECT_TRUE(name.startsWith(longName));
  EXPECT_TRUE(ShelfData::read(document->fileUrl().toLocalFile()));
}

TEST_F(ComparisonWindowTest, TheNextWindowTakesTheFrameAndSidebarOfTheLastOneClosed) {
  controller->window()->resize(720, 430);
  controller->splitView()->setSidebarCollapsed(false);
  const QSize closed = controller->window()->size();
  // Hiding is what leaves the frame and the sidebar's state behind for the next window. It
  // therefore has to come before the second document makes its window.
  controller->window()->hide();
  auto next = std::make_shared<ComparisonDocument>();
  next->makeWindowControllers();
  // If the size chosen above were the default one, the next check would also pass for a window
  // that had taken over nothing.
  EXPECT_NE(closed, ComparisonWindow::kDefaultSize);
  // The test screen is narrower than the window can be made: the frame comes
  // back kept inside it.
  EXPECT_EQ(next->comparisonWindowController()->window()->size(),
            closed.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
  EXPECT_FALSE(next->comparisonWindowController()->splitView()->isSidebarCollapsed());
  // Showing and hiding this window with a collapsed sidebar makes that the state left behind, so
  // the open sidebar set above does not carry over into the windows of later tests.
  next->comparisonWindowController()->splitView()->setSidebarCollapsed(true);
  next->comparisonWindowController()->window()->show();
  next->comparisonWindowController()->window()->hide();
}

TEST_F(ComparisonWindowTest, TheEmptyShelfTakesDroppedFilesAndText) {
  ComparisonSplitView* split = controller->splitView();
  ShelfPlaceholder* shelfPlaceholder = split->shelfPlaceholder();
  // Opened first so that the placeholder is on screen and laid out when the events reach it.
  split->setSidebarCollapsed(false);
  QApplication::processEvents();
  const QUrl x = file(QStringLiteral("x.txt"), "x\n");
  QMimeData files;
  files.setUrls({x, QUrl(QStringLiteral("https://example.com/y.txt"))});
  const QPointF at(20, 20);
  // The events are sent straight to the widget, without a real drag by the window system. They
  // point to the data and do not copy it, so `files` has to outlive both of them.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(shelfPlaceholder, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(shelfPlaceholder->isDropOver());
  QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(shelfPlaceholder, &drop);
  EXPECT_FALSE(shelfPlaceholder->isDropOver());
  EXPECT_EQ(document->shelf().entries(), QList<ShelfEntry>{ShelfEntry::file(x)})
      << "the web link is not taken";
  EXPECT_EQ(document->shelf().aEntry(), ShelfEntry::file(x));

  // Holds neither files nor text, so there is nothing in it that could become a shelf entry.
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_RGB32));
  QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(shelfPlaceholder, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ComparisonWindowTest, APackageKeptElsewhereIsSavedInPlace) {
  Shelf shelf;
  shelf.add({ShelfEntry::file(file(QStringLiteral("a.txt"), "one\n"))});
  const QString package = QDir(folder.path()).filePath(QStringLiteral("mine.vantry"));
  // Written outside the folder of recent comparisons. Where the package lies decides whether
  // saving may rename it: a recent one follows its title, as the swap in the first test shows,
  // while this one keeps its path.
  ShelfData::write(shelf, package);
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults(defaultsFolder.filePath(QStringLiteral("defaults")));
  DocumentController documents(defaults);
  registerApplicationDocuments(documents);
  ComparisonDocument* opened = nullptr;
  documents.openDocument(QUrl::fromLocalFile(package), true,
                         [&](platform::ui::Document* made, bool, const auto&) {
                           opened = dynamic_cast<ComparisonDocument*>(made);
                         });
  ASSERT_TRUE(opened);
  opened->shelf().add({ShelfEntry::clipping(QStringLiteral("added"))});
  // The save is complete when this returns, since the package is read back from disk below without
  // waiting.
  opened->shelfDidChange();
  EXPECT_EQ(opened->fileUrl(), QUrl::fromLocalFile(package)) << "never moved";
  const std::optional<ShelfData> saved = ShelfData::read(package);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entries, opened->shelf().entries());
  // The folder rightly holds a.txt and the package as well, so the list is narrowed to names with
  // a leading dot, such as a working file left behind by a save.
  EXPECT_EQ(QDir(folder.path())
                .entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList())
      << "nothing left beside it";
}

TEST_F(ComparisonWindowTest, OnlyAFileSideHasAFileName) {
  document->shelf().add({ShelfEntry::file(file(QStringLiteral("a.cpp"), "int a;\n")),
                         ShelfEntry::clipping(QStringLiteral("int b;\n"))});
  // Index 0 stands for side a and index 1 for side b. A clipping has no file behind it, so its
  // name is absent and not an empty string.
  EXPECT_EQ(document->filenames()[0], QStringLiteral("a.cpp"));
  EXPECT_EQ(document->filenames()[1], std::nullopt);
}

TEST_F(ComparisonWindowTest, TheSwapButtonExchangesTheSides) {
  QToolButton* swap = controller->keel2ViewController()->headerViewController()->swapButton();
  EXPECT_FALSE(swap->isVisible()) << "nothing to swap";
  document->addFileEntries({file(QStringLiteral("a.txt"), "one\n"), file(QStringLiteral("b.txt"), "two\n")});
  react();
  ASSERT_TRUE(swap->isVisible());
  // The click changes the sides on the shelf; react() then runs the reaction and waits until the
  // panes show the exchanged texts.
  swap->click();
  react();
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("b.txt \u2194\uFE0E a.txt"));
  EXPECT_EQ(text(ComparisonSide::a).string(), QStringLiteral("two\n"));
}

namespace {

// Lines of words and letters beyond ASCII, from a fixed seed, to about
// `size` characters.
QString generatedText(std::uint32_t seed, qsizetype size) {
  // The standard fixes the sequence of this generator, so a seed gives the same text everywhere.
  // The draws are reduced with a remainder because the library's distributions may differ from one
  // implementation to another.
  std::mt19937 random(seed);
  const std::vector<QString> words{QStringLiteral("side"),          QStringLiteral("clipping"),
                                   QStringLiteral("\u00E9t\u00E9"), QStringLiteral("\u4E2D\u6587"),
                                   QStringLiteral("\U0001F600"),    QStringLiteral("  ")};
  QString text;
  text.reserve(size + 64);
  // Whole lines are added until the size is reached, so the text may run over by part of a line. A
  // line has at most 12 words of up to 8 units with a space each, and a line break: 109 units.
  // Sizes count UTF-16 units, of which the emoji takes two.
  while (text.size() < size) {
    for (unsigned n = 1 + random() % 12; n > 0; --n)
      text += words[random() % words.size()] + QLatin1Char(' ');
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace

TEST_F(ComparisonWindowTest, EachSideKeepsItsOwnClippingWhenTheComparisonIsOpenedAgain) {
  const QString large = generatedText(20261229, 2 * 1024 * 1024);
  struct Case {
    const char* name;
    std::optional<QString> a;  // pasted on side A first, when given
    QString b;                 // then pasted on side B
    // Side A's child grows beyond what the package reader takes back, as
    // a clipping saved that large does.
    bool aBeyondTheReadersBound = false;
    // What side a holds once the package is opened again; no value means an empty side. In the
    // last case it differs from what was pasted, because the entry can no longer be read back.
    std::optional<QString> aOpened;
  };
  const std::vector<Case> cases{
      {"a clipping on side B alone", std::nullopt, QStringLiteral("only b\n"), false, std::nullopt},
      {"a large clipping on side B alone", std::nullopt, large, false, std::nullopt},
      {"a large clipping on side B beside side A", QStringLiteral("a\n"), large, false,
       QStringLiteral("a\n")},
      {"side A too large to be read back", QStringLiteral("a\n"), QStringLiteral("b\n"), true, std::nullopt},
  };
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults(defaultsFolder.filePath(QStringLiteral("defaults")));
  DocumentController documents(defaults);
  registerApplicationDocuments(documents);
  const auto pane = [](ComparisonWindowController* window, ComparisonSide side) {
    Keel2ViewController* keel2 = window->keel2ViewController();
    return (side == ComparisonSide::a ? keel2->pane(MergePane::left) : keel2->pane(MergePane::right))
        ->textView()
        ->textStorage()
        ->attributedString()
        .string();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A document of its own for each case, so that its package and shelf owe nothing to the
    // fixture's document or to the case before.
    const auto pasted = std::make_shared<ComparisonDocument>();
    pasted->makeWindowControllers();
    // Side a is pasted before side b, and a case without a text for side a skips it. The side is
    // named each time, so a lone clipping for b has to stay on b although a is free.
    for (const auto& [side, text] :
         {std::pair{ComparisonSide::a, c.a}, std::pair{ComparisonSide::b, std::optional(c.b)}}) {
      if (!text) continue;
      QMimeData data;
      data.setText(*text);
      ASSERT_TRUE(addShelfEntries(data, side, *pasted));
    }
    pasted->shelfDidChange();
    ASSERT_EQ(pasted->shelf().bEntry(), ShelfEntry::clipping(c.b));
    const QString package = pasted->fileUrl().toLocalFile();
    ASSERT_FALSE(package.isEmpty()) << "a comparison of clippings is kept";
    // Closed before the package is opened again, so that what the second document shows comes from
    // disk.
    pasted->close();
    if (c.aBeyondTheReadersBound) {
      const std::optional<ShelfData> saved = ShelfData::read(package);
      // The index tells which child file holds side a's entry, so the test enlarges that one and
      // leaves side b's readable.
      ASSERT_TRUE(saved && saved->metadata.aEntryIndex);
      // Sparse: as large as a saved clipping, without the memory.
      QFile child(QDir(package).filePath(QStringLiteral("entry_%1").arg(*saved->metadata.aEntryIndex)));
      // ReadWrite keeps what the file holds, where WriteOnly would empty it. The clipping's text
      // thus stays at the start and the file merely grows beyond the bound.
      ASSERT_TRUE(child.open(QIODevice::ReadWrite));
      ASSERT_TRUE(child.resize(platform::RegularFileReader::kMaximumSize + 1));
    }

    ComparisonDocument* opened = nullptr;
    documents.openDocument(QUrl::fromLocalFile(package), true,
                           [&](platform::ui::Document* made, bool, const auto&) {
                             opened = dynamic_cast<ComparisonDocument*>(made);
                           });
    ASSERT_TRUE(opened);
    ComparisonWindowController* window = opened->comparisonWindowController();
    ASSERT_TRUE(window);
    QSignalSpy finished(window, &ComparisonWindowController::comparisonDidFinish);
    opened->shelfDidChange();
    while (window->isRunning()) ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(opened->shelf().bEntry(), ShelfEntry::clipping(c.b));
    EXPECT_EQ(opened->shelf().aEntry(),
              c.aOpened ? std::optional(ShelfEntry::clipping(*c.aOpened)) : std::nullopt)
        << "side A shows what the package put there, never side B's clipping";
    // Pane texts are compared only where side a came back empty. With text on both sides a pane
    // may hold more than its side's own text, so for that case the shelf's entries have to do.
    if (!c.aOpened) {
      // Beside an empty side a pane holds its text alone.
      EXPECT_EQ(pane(window, ComparisonSide::b), c.b);
      EXPECT_EQ(pane(window, ComparisonSide::a), QString());
    }
    opened->close();
  }
}

TEST(ComparisonDocumentShelf, HoldsWhatIsHandedOverBeforeTheWindowWhichThenShowsIt) {
  QTemporaryDir folder;
  QList<QUrl> files;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    files.append(QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(name))));
    QFile out(files.back().toLocalFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("text\n");
  }
  // No window is made yet. The shelf belongs to the document, so entries can be added, counted and
  // given their sides without a controller.
  const auto document = std::make_shared<ComparisonDocument>();
  document->addFileEntries(files);
  EXPECT_EQ(document->entryCount(), 3);
  // The first two files take the sides in the order in which they were handed over; the third is
  // on the shelf alone.
  EXPECT_EQ(document->shelf().aEntry(), ShelfEntry::file(files[0]));
  EXPECT_EQ(document->shelf().bEntry(), ShelfEntry::file(files[1]));
  EXPECT_TRUE(document->canStartMerge());
  document->makeWindowControllers();
  ComparisonWindowController* controller = document->comparisonWindowController();
  ASSERT_NE(controller, nullptr);
  // Compares addresses: the window works on the document's own shelf and not on a copy, so entries
  // added before the window existed need no handing over.
  EXPECT_EQ(controller->shelf(), &document->shelf());
  EXPECT_FALSE(controller->splitView()->isSidebarCollapsed()) << "three entries are more than the panes show";
  EXPECT_EQ(controller->window()->windowTitle(), document->shelf().comparisonTitle());
  document->close();
}
