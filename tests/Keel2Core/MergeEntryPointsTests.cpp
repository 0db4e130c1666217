/*
 * Drives the three merge entries, by text, by text with an optional repository, and by path, and
 * checks both the result and what the telemetry proxy is told about it. An entry returns a future
 * and posts its report to the main thread, so awaited() serves that thread until the future is
 * done and reportsPosted() then drains what is still queued. The fixture registers a
 * RecordingProxy with the shared telemetry for the length of a test, and its copies are read
 * afterwards. GitFolder supplies the repositories. The last two tests call the builder directly to
 * check the order of regions.
 */
#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "platform/DispatchQueue.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

using namespace vantry;
using Clock = std::chrono::system_clock;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A middle text of one conflict between the lines a and b, markers of
// `size` characters.
QString oneConflict(int size = 7) {
  // With size 3 the text reads a, <<<, L, ===, R, >>>, b, one item a line; the marker lines carry
  // no label.
  return s("a\n") + QString(size, u'<') + s("\nL\n") + QString(size, u'=') + s("\nR\n") +
         QString(size, u'>') + s("\nb\n");
}

QString realText(const SharedAttributedString& text) {
  // Placeholder segments drop out here, so what remains of a side pane can be compared with the
  // text that side was given.
  QString joined;
  for (const QString& run : nonEmptySegmentTexts(*text)) joined += run;
  return joined;
}

// What the proxy saw of one report, copied on the main thread.
struct Report {
  bool onMain = false;
  bool isMerge = false;
  Clock::time_point startTime;
  Clock::time_point calledAt;
  SharedAttributedString left, middle, right;
  std::int64_t conflictCount = 0;
  bool hasMiddleContent = false;
  bool hasPreexistingConflictMarkers = false;
  Encoding outputEncoding = Encoding::utf8();
};

class RecordingProxy : public Keel2CoreTelemetryProxy {
 public:
  // Copies what the tests need while the call lasts, as the provider is lent by reference and
  // nothing here keeps it alive afterwards.
  void attributedStringsProviderDidLoad(const Keel2AttributedStringsProvider& provider,
                                        Clock::time_point startTime) override {
    Report report;
    report.onMain = platform::DispatchQueue::isMainThread();
    // Of the results reported, only a merge's has a middle text.
    report.isMerge = provider.hasMiddleContent();
    report.startTime = startTime;
    report.calledAt = Clock::now();
    report.left = provider.leftAttributedString();
    report.middle = provider.middleAttributedString();
    report.right = provider.rightAttributedString();
    report.conflictCount = provider.conflictCount();
    report.hasMiddleContent = provider.hasMiddleContent();
    report.hasPreexistingConflictMarkers = provider.hasPreexistingConflictMarkers();
    report.outputEncoding = provider.outputEncoding();
    const std::lock_guard lock(m_mutex);
    m_reports.push_back(report);
  }

  std::vector<Report> reports() const {
    const std::lock_guard lock(m_mutex);
    return m_reports;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Report> m_reports;
};

using MergeFuture = QFuture<std::optional<MergeToolAttributedStrings>>;

// The entries post their reports to the main thread, which is served
// while waiting.
std::optional<MergeToolAttributedStrings> awaited(MergeFuture future) {
  // A future still running after 30 seconds fails the expectation and yields nullopt, so result()
  // is not reached and cannot block.
  EXPECT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(30)));
  return future.isFinished() ? future.result() : std::nullopt;
}

// A repository in a temporary folder, driven with the git command.
class GitFolder {
 public:
  GitFolder() {
    git({s("init"), s("-q")});
    // git commit refuses to run without an identity; setting it in the repository keeps the tests
    // from depending on the one configured on the machine.
    git({s("config"), s("user.name"), s("Tester")});
    git({s("config"), s("user.email"), s("tester@example.invalid")});
  }

  // Hands back git's exit code, which is how a test tells a conflicted merge from one that went
  // through.
  int git(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    process.start(s("git"), arguments);
    process.waitForFinished();
    return process.exitCode();
  }
  void write(const QString& name, const QString& contents) {
    // The file closes when it goes out of scope, so its bytes are written before commit() runs git
    // add on it.
    QFile file(m_folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents.toUtf8());
  }
  void commit(const QString& name, const QString& contents, const QString& message) {
    write(name, contents);
    git({s("add"), name});
    git({s("commit"), s("-q"), s("-m"), message});
  }
  std::shared_ptr<Repository> repository() const {
    return Repository::make(QUrl::fromLocalFile(m_folder.path()), false);
  }

 private:
  // Deleted from disk together with the GitFolder, which therefore has to outlive the work on its
  // repository.
  QTemporaryDir m_folder;
};

class MergeEntryPoints : public ::testing::Test {
 protected:
  // The telemetry object is shared by the whole process, so the proxy is taken out again after a
  // test; otherwise merges run by tests outside this fixture would report to it.
  void SetUp() override { Keel2CoreTelemetry::shared().setProxy(m_proxy); }
  void TearDown() override { Keel2CoreTelemetry::shared().setProxy(nullptr); }

  // The merge's own report is the last one; the two-way comparisons of its
  // regions report before it.
  void expectReportedLast(const MergeToolAttributedStrings& result, Clock::time_point before) {
    const std::vector<Report> reports = reportsPosted();
    ASSERT_FALSE(reports.empty());
    // One merge report is expected among possibly many region reports: the count catches a doubled
    // report, the check of the last entry a wrong order.
    int merges = 0;
    for (const Report& report : reports) {
      EXPECT_TRUE(report.onMain);
      merges += report.isMerge;
    }
    EXPECT_EQ(merges, 1);
    const Report& last = reports.back();
    EXPECT_TRUE(last.isMerge);
    EXPECT_EQ(last.left, result.leftAttributedString());
    EXPECT_EQ(last.middle, result.middleAttributedString());
    EXPECT_EQ(last.right, result.rightAttributedString());
    EXPECT_EQ(last.conflictCount, result.conflictCount());
    EXPECT_EQ(last.hasMiddleContent, result.hasMiddleContent());
    EXPECT_EQ(last.hasPreexistingConflictMarkers, result.hasPreexistingConflictMarkers());
    EXPECT_EQ(last.outputEncoding, result.outputEncoding());
    EXPECT_LE(before, last.startTime);
    EXPECT_LE(last.startTime, last.calledAt);
  }

  // The reports, once what the finished work posted to the main thread
  // has run: a marker posted after it has run then.
  std::vector<Report> reportsPosted() const {
    // A plain bool will do, since the marker sets it and the pump reads it on the same thread, the
    // main one.
    bool markerRan = false;
    platform::DispatchQueue::main().async([&] { markerRan = true; });
    EXPECT_TRUE(test::pumpMainUntil([&] { return markerRan; }));
    return m_proxy->reports();
  }

  std::shared_ptr<RecordingProxy> m_proxy = std::make_shared<RecordingProxy>();
};

}  // namespace

TEST_F(MergeEntryPoints, TextEntryReportsItsResultOnTheMainThread) {
  const Clock::time_point before = Clock::now();
  const auto result = awaited(makeMergeToolAttributedStrings(s("a\nL\nb\n"), oneConflict(), s("a\nR\nb\n"),
                                                             Encoding::detected(s("ISO-8859-1"))));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->conflictCount(), 1);
  EXPECT_TRUE(result->hasMiddleContent());
  EXPECT_FALSE(result->hasPreexistingConflictMarkers());
  EXPECT_EQ(result->outputEncoding(), Encoding::detected(s("ISO-8859-1")));
  EXPECT_EQ(realText(result->leftAttributedString()), s("a\nL\nb\n"));
  EXPECT_EQ(realText(result->rightAttributedString()), s("a\nR\nb\n"));
  expectReportedLast(*result, before);
}

TEST_F(MergeEntryPoints, NoInputGivesNothingAndNoReport) {
  QString unencodable = s("a\n");
  // A high surrogate without its partner has no UTF-8 form, so the text cannot be turned into
  // bytes.
  unencodable.append(QChar(0xD800));
  GitFolder folder;
  const auto repository = folder.repository();
  ASSERT_TRUE(repository);
  struct Case {
    const char* name;
    MergeFuture future;
  };
  // Building the table already starts the four merges; the loop then waits for them in turn. The
  // reports are looked at once, after the last has finished, so one from any of them would show.
  const std::vector<Case> cases = {
      {"text entry, a text without UTF-8 form",
       makeMergeToolAttributedStrings(unencodable, oneConflict(), s("r\n"), Encoding::utf8())},
      {"third entry, a text without UTF-8 form",
       makeMergeToolAttributedStrings(s("l\n"), oneConflict(), unencodable, nullptr, std::nullopt)},
      {"path entry, a path without conflict entries",
       makeMergeToolAttributedStrings(s("nothing.txt"), repository)},
      {"path entry, no path", makeMergeToolAttributedStrings(QString(), repository)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(awaited(c.future));
  }
  EXPECT_TRUE(reportsPosted().empty());
}

TEST_F(MergeEntryPoints, WithoutAProxyEveryEntryStillReturns) {
  Keel2CoreTelemetry::shared().setProxy(nullptr);
  const auto text = awaited(
      makeMergeToolAttributedStrings(s("a\nL\nb\n"), oneConflict(), s("a\nR\nb\n"), Encoding::utf8()));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->conflictCount(), 1);
  const auto third = awaited(
      makeMergeToolAttributedStrings(s("a\nL\nb\n"), oneConflict(), s("a\nR\nb\n"), nullptr, std::nullopt));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->conflictCount(), 1);
  EXPECT_TRUE(reportsPosted().empty());
}

TEST_F(MergeEntryPoints, PreexistingMarkersAreFlagged) {
  // The marker line stands in the left text itself, not in the middle, and that is what sets the
  // flag; similar texts without it leave the flag off in TextEntryReportsItsResultOnTheMainThread.
  const auto result = awaited(makeMergeToolAttributedStrings(s("a\n>>>>>>> old\nL\nb\n"), oneConflict(),
                                                             s("a\nR\nb\n"), Encoding::utf8()));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->hasPreexistingConflictMarkers());
}

TEST_F(MergeEntryPoints, ThirdEntryTakesMarkersAndEncodingFromTheRepository) {
  GitFolder folder;
  // The marker size applies to any name, the encoding to .txt names. So size 3 holds even where no
  // path is given, while f.txt gets both size 3 and ISO-8859-1.
  folder.write(s(".gitattributes"), s("* conflict-marker-size=3\n*.txt working-tree-encoding=ISO-8859-1\n"));
  const auto repository = folder.repository();
  ASSERT_TRUE(repository);
  struct Case {
    const char* name;
    std::shared_ptr<Repository> repository;
    std::optional<QString> path;
    int markerSize;
    std::int64_t conflicts;
    Encoding encoding;
  };
  // In the second row three-character markers meet the default of seven and are ordinary text, so
  // there are 0 conflicts but still a result.
  const std::vector<Case> cases = {
      {"no repository: default markers, UTF-8", nullptr, s("f.txt"), 7, 1, Encoding::utf8()},
      {"no repository, markers of another size are text", nullptr, std::nullopt, 3, 0, Encoding::utf8()},
      {"repository without a path: its markers for the placeholder path, UTF-8", repository, std::nullopt, 3,
       1, Encoding::utf8()},
      {"repository and path: its markers and the path's encoding", repository, s("f.txt"), 3, 1,
       Encoding::attribute(s("ISO-8859-1"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = awaited(makeMergeToolAttributedStrings(s("a\nL\nb\n"), oneConflict(c.markerSize),
                                                               s("a\nR\nb\n"), c.repository, c.path));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->conflictCount(), c.conflicts);
    EXPECT_EQ(result->outputEncoding(), c.encoding);
  }
}

TEST_F(MergeEntryPoints, PathEntryMergesAConflictOfTheIndex) {
  GitFolder folder;
  folder.commit(s("f.txt"), s("one\ntwo\nthree\n"), s("base"));
  ASSERT_EQ(folder.git({s("checkout"), s("-q"), s("-b"), s("other")}), 0);
  folder.commit(s("f.txt"), s("one\n2\nthree\n"), s("theirs"));
  // "-" goes back to the branch that was left, whatever git names its first branch here.
  ASSERT_EQ(folder.git({s("checkout"), s("-q"), s("-")}), 0);
  folder.commit(s("f.txt"), s("one\nTWO\nthree\n"), s("ours"));
  // git merge exits with a non-zero code on a conflict; a zero would mean the index holds none for
  // the path entry to read.
  ASSERT_NE(folder.git({s("merge"), s("-q"), s("other")}), 0);
  const auto repository = folder.repository();
  ASSERT_TRUE(repository);

  const Clock::time_point before = Clock::now();
  const auto result = awaited(makeMergeToolAttributedStrings(s("f.txt"), repository));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->conflictCount(), 1);
  EXPECT_FALSE(result->hasOutOfPlaceConflict);
  EXPECT_TRUE(result->outputEncoding().isUtf8());
  EXPECT_EQ(realText(result->leftAttributedString()), s("one\nTWO\nthree\n"));
  // The conflicted line has real text in the sides alone, TWO on the left and 2 on the right; in
  // the middle just one and three remain.
  EXPECT_EQ(realText(result->middleAttributedString()), s("one\nthree\n"));
  EXPECT_EQ(realText(result->rightAttributedString()), s("one\n2\nthree\n"));
  expectReportedLast(*result, before);
}

// Regions are merged ahead on the pool; their reports still reach the proxy
// in text order, on the main thread, when the merge itself is built there.
TEST_F(MergeEntryPoints, RegionsBuiltOnTheMainThreadReportInTextOrder) {
  const QString left = s("a\nx\nL1\nb\ny\nL2\nc\nz\n");
  const QString middle =
      s("a\nX\n<<<<<<<\nL1\n=======\nR1\n>>>>>>>\nb\nY\n<<<<<<<\nL2\n=======\nR2\n>>>>>>>\nc\nZ\n");
  const QString right = s("a\nX\nR1\nb\nY\nR2\nc\nZ\n");
  const std::optional<MergeToolData> data = buildMergeToolData(
      left, middle, right, ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
  ASSERT_TRUE(data);
  // Called on the main thread, the builder hands its region reports over before it returns, so
  // they are read without pumping. No report for the merge as a whole comes from the builder,
  // hence isMerge is false below.
  const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);
  EXPECT_EQ(result.conflictCount(), 2);
  QStringList regionLefts;
  for (const Report& report : m_proxy->reports()) {
    EXPECT_TRUE(report.onMain);
    EXPECT_FALSE(report.isMerge);
    regionLefts.append(realText(report.left));
  }
  // Two conflicts cut the text into three regions, before, between and after them; L1 and L2
  // belong to the conflicts and are in no region.
  EXPECT_EQ(regionLefts, (QStringList{s("a\nx\n"), s("b\ny\n"), s("c\nz\n")}));
}

// Far more regions than are merged ahead at once: every region's text is
// still shown once, in order, on each side.
TEST_F(MergeEntryPoints, ManyRegionsKeepTheirOrder) {
  Keel2CoreTelemetry::shared().setProxy(nullptr);
  constexpr int kBlocks = 600;
  QString left, middle, right;
  for (int block = 0; block < kBlocks; ++block) {
    const QString n = QString::number(block);
    // The block number in the text lines makes a lost, doubled or swapped region show up in the
    // joined text. In a block, "left n" against "right n" is a one-sided change and "Ln" against
    // "Rn" the conflict, so 600 blocks give 600 conflicts.
    left += s("common ") + n + s("\nleft ") + n + s("\nL") + n + s("\n");
    middle += s("common ") + n + s("\nright ") + n + s("\n<<<<<<<\nL") + n + s("\n=======\nR") + n +
              s("\n>>>>>>>\n");
    right += s("common ") + n + s("\nright ") + n + s("\nR") + n + s("\n");
  }
  const std::optional<MergeToolData> data = buildMergeToolData(
      left, middle, right, ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
  ASSERT_TRUE(data);
  const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);
  EXPECT_EQ(result.conflictCount(), kBlocks);
  EXPECT_EQ(realText(result.leftAttributedString()), left);
  EXPECT_EQ(realText(result.rightAttributedString()), right);
}
