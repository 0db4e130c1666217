/*
 * Checks the usage reporting of the app from end to end: actions, shelf changes, documents and
 * view sessions must turn into the right analytics signals and breadcrumbs, and launches, crashes
 * and sessions into a review request. The signals are observed through the log, where a fixture
 * collects the lines of the analytics category. The analytics client, the breadcrumbs and the log
 * observer are shared by the whole process, so the fixture resets them around each test. Settings
 * live in a temporary folder, and the view session tests combine both halves by letting a session
 * manager feed the review tracker.
 */
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "app/analytics/ActionAnalytics.h"
#include "app/shelf/Shelf.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "app/shell/TelemetrySessionManager.h"
#include "platform/CrashReporter.h"
#include "platform/Log.h"
#include "platform/UsageAnalytics.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <mutex>

namespace vantry::app {
namespace {

using ActionAnalytics::Action;
using ActionAnalytics::PropertyKey;

// Usage signals bound to settings of the test's own, with the analytics
// log lines collected.
class UsageSignals : public ::testing::Test {
 protected:
  // The shared client is reset before it is bound to this test's settings, and old breadcrumbs are
  // dropped, so that counts such as "one crumb" start from zero.
  void SetUp() override {
    platform::UsageAnalytics::shared().reset();
    ASSERT_TRUE(platform::UsageAnalytics::shared().configure(defaults));
    platform::CrashReporter::clearBreadcrumbs();
    platform::Log::setDebugEnabled(true);
    platform::Log::setObserver([this](const platform::LogEntry& entry) {
      if (entry.category != QLatin1String("analytics")) return;
      // The lock pairs with the one in signalLines(), so a line logged from another thread cannot
      // change the list while a test copies it.
      const std::lock_guard lock(m_mutex);
      m_lines << entry.message;
    });
  }
  // The observer captures this fixture, so it has to be removed before the fixture is destroyed; a
  // later log line would otherwise write into a dead object.
  void TearDown() override {
    platform::Log::setObserver(nullptr);
    platform::UsageAnalytics::shared().reset();
  }

  // Returns a copy taken under the lock, so callers can index into it while more lines arrive.
  QStringList signalLines() {
    const std::lock_guard lock(m_mutex);
    return m_lines;
  }

  QTemporaryDir folder;
  // Declared after the folder because its path is read here. Members are destroyed in reverse, so
  // the settings go before their directory is deleted.
  platform::UserDefaults defaults{folder.path() + QStringLiteral("/defaults.ini")};

 private:
  std::mutex m_mutex;
  QStringList m_lines;
};

TEST_F(UsageSignals, ActionsCarryTheirPropertiesAndCategory) {
  using Texts = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    const char* name;
    Action action;
    std::vector<std::pair<PropertyKey, const char*>> properties;
    Texts payload;
  };
  // Each expected payload is the category plus the given properties. An empty file extension stays
  // in the payload as an empty value and is not dropped.
  const std::vector<Case> cases = {
      {"no properties", Action::showAbout, {}, {{"category", "misc"}}},
      {"cli", Action::installCommandLineTool, {}, {{"category", "cli"}}},
      {"git with a property",
       Action::showCommitList,
       {{PropertyKey::numberOfConflictedFiles, "3"}},
       {{"category", "git"}, {"numberOfConflictedFiles", "3"}}},
      {"comparison",
       Action::openFileComparison,
       {{PropertyKey::numberOfShelfEntries, "0"}, {PropertyKey::fileExtension, ""}},
       {{"category", "compareFiles"}, {"numberOfShelfEntries", "0"}, {"fileExtension", ""}}},
      {"merge",
       Action::closeFileMerge,
       {{PropertyKey::fileExtension, "c"}},
       {{"category", "mergeFiles"}, {"fileExtension", "c"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ActionAnalytics::Properties properties;
    for (const auto& [key, value] : test.properties) properties.insert(key, QString::fromUtf8(value));
    QMap<QString, QString> payload;
    for (const auto& [key, value] : test.payload)
      payload.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    EXPECT_EQ(ActionAnalytics::payload(test.action, properties), payload);
    // The raw value has to lead back to the same action.
    EXPECT_EQ(ActionAnalytics::action(ActionAnalytics::rawValue(test.action)), test.action);
  }
  EXPECT_EQ(ActionAnalytics::action(QStringLiteral("openRepository")), Action::openRepository);
  // The lookup is case-sensitive: "openRepository" is found, but a capital first letter gives
  // nothing, and so does an empty name.
  EXPECT_EQ(ActionAnalytics::action(QStringLiteral("OpenRepository")), std::nullopt);
  EXPECT_EQ(ActionAnalytics::action(QString()), std::nullopt);
}

// One send leaves the same payload text in two places. The breadcrumb holds the action and payload
// alone, while the log line also has a user part, which is random per installation; so only its
// start and end are compared.
TEST_F(UsageSignals, ASentActionIsOneSignalAndOneBreadcrumb) {
  ActionAnalytics::send(Action::showAbout);
  const std::vector<platform::Breadcrumb> crumbs = platform::CrashReporter::breadcrumbs();
  ASSERT_EQ(crumbs.size(), 1u);
  EXPECT_EQ(crumbs[0].message, QStringLiteral("action:showAbout - [\"category\": \"misc\"]"));
  EXPECT_EQ(crumbs[0].level, 2u);
  EXPECT_EQ(crumbs[0].category, std::nullopt);
  EXPECT_EQ(crumbs[0].type, QStringLiteral("default"));
  const QStringList lines = signalLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signal action:showAbout user ")));
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[\"category\": \"misc\"]")));
}

TEST_F(UsageSignals, TheOptOutStopsSignalsAndBreadcrumbs) {
  // The client is already configured at this point, so the opt-out must be read when a signal is
  // sent and not only at configuration.
  defaults.setValue(platform::UsageAnalytics::kOptOutKey, true);
  ActionAnalytics::send(Action::openRepository);
  // A direct send reports the refusal through its return value.
  EXPECT_FALSE(platform::UsageAnalytics::shared().send(QStringLiteral("applicationdidFinishLaunching"),
                                                       std::nullopt, {}));
  EXPECT_TRUE(platform::CrashReporter::breadcrumbs().empty());
  EXPECT_TRUE(signalLines().isEmpty());
  // Opting in again takes effect at once.
  defaults.setValue(platform::UsageAnalytics::kOptOutKey, false);
  ActionAnalytics::send(Action::openRepository);
  EXPECT_EQ(signalLines().size(), 1);
}

TEST_F(UsageSignals, NothingIsRecordedBeforeTheClientIsConfigured) {
  // Undoes the configuration made in SetUp(), which leaves the client without settings and thus
  // without an identifier.
  platform::UsageAnalytics::shared().reset();
  ActionAnalytics::send(Action::showPreferences);
  EXPECT_TRUE(signalLines().isEmpty());
  EXPECT_TRUE(platform::CrashReporter::breadcrumbs().empty());
  EXPECT_TRUE(platform::UsageAnalytics::shared().installationIdentifier().isEmpty());
}

TEST_F(UsageSignals, TheInstallationIdentifierIsRandomAndKept) {
  const QString identifier = platform::UsageAnalytics::shared().installationIdentifier();
  EXPECT_FALSE(QUuid::fromString(identifier).isNull());
  // The identifier is kept in upper case, so the text must equal its own upper-case form.
  EXPECT_EQ(identifier, identifier.toUpper());
  EXPECT_EQ(platform::UsageAnalytics::shared().installationIdentifier(), identifier);
  // Settings of their own make another identifier: nothing is read from the machine.
  QTemporaryDir other;
  platform::UserDefaults otherDefaults(other.path() + QStringLiteral("/defaults.ini"));
  // The shared client is unbound from the fixture's settings first, then bound to the new ones, so
  // the next read has to come from the second folder.
  platform::UsageAnalytics::shared().reset();
  platform::UsageAnalytics::shared().configure(otherDefaults);
  EXPECT_NE(platform::UsageAnalytics::shared().installationIdentifier(), identifier);
  // A stored value that is not an identifier is replaced.
  otherDefaults.setValue(platform::UsageAnalytics::kInstallationIdentifierKey, QStringLiteral("aa:bb:cc"));
  EXPECT_FALSE(QUuid::fromString(platform::UsageAnalytics::shared().installationIdentifier()).isNull());
}

// Four calls give two signals: the second add finds the document already open, and the second
// remove finds it gone.
TEST_F(UsageSignals, DocumentsThatOpenAndCloseAreSignalledByKind) {
  test::ControllerFixture fixture;
  auto comparison = std::make_shared<test::RecordingComparison>();
  fixture.controller->addDocument(comparison);
  fixture.controller->addDocument(comparison);  // already open: no second signal
  fixture.controller->removeDocument(comparison.get());
  fixture.controller->removeDocument(comparison.get());
  const QStringList lines = signalLines();
  ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("action:openFileComparison")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("\"numberOfShelfEntries\": \"0\"")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("action:closeFileComparison")));
  // The closing signal carries the category alone, with no shelf count, so the bracketed payload
  // ends right after it.
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[\"category\": \"compareFiles\"]")));
}

TEST_F(UsageSignals, AShelfSignalsWhatItsUserChanged) {
  const ShelfEntry x = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/work/notes.txt")));
  const ShelfEntry y = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/work/main.c")));
  const ShelfEntry clip = ShelfEntry::clipping(QStringLiteral("pasted"));
  // Runs one change and returns only the lines it added, by remembering the line count before it.
  // Each step below is thus judged on its own, whatever the earlier ones sent.
  auto signalsOf = [&](const std::function<void()>& change) {
    const qsizetype before = signalLines().size();
    change();
    QStringList sent;
    for (const QString& line : signalLines().mid(before)) {
      // "signal action:<name> user <id> value none [...]": name and payload.
      const QStringList words = line.split(QLatin1Char(' '));
      // Drops the random user part: a line "signal action:setAEntry user ID value none [...]"
      // becomes "action:setAEntry [...]".
      sent << words[1] + QLatin1Char(' ') + line.mid(line.indexOf(QLatin1Char('[')));
    }
    return sent;
  };
  Shelf shelf;
  const QString counts = QStringLiteral(
      "\"category\": \"compareFiles\", \"fileExtension\": \"%1\", "
      "\"numberOfShelfEntries\": \"%2\"");
  // The extension and count are filled into the inner text first, so its %1 and %2 are gone before
  // that text goes into the outer pattern, which has a %1 and %2 of its own.
  auto line = [&](const char* action, const char* extension, int count) {
    return QStringLiteral("action:%1 [%2]")
        .arg(QString::fromLatin1(action), counts.arg(QString::fromLatin1(extension)).arg(count));
  };
  // Creating a shelf already sends one signal, with no extension and a count of 0. The shelf
  // declared above sent its own before the first measurement, so it does not show up here.
  EXPECT_EQ(signalsOf([&] { Shelf fresh; }), QStringList{line("addEntriesToComparisonShelf", "", 0)});
  // The first entry also lands on side A, which is signalled before the addition itself. Both
  // signals already count the new entry.
  EXPECT_EQ(signalsOf([&] { shelf.add({x}); }),
            (QStringList{line("setAEntry", "txt", 1), line("addEntriesToComparisonShelf", "txt", 1)}));
  EXPECT_EQ(signalsOf([&] { shelf.setAEntry(x); }), QStringList{}) << "no change";
  EXPECT_EQ(signalsOf([&] { shelf.setBEntry(std::nullopt); }), QStringList{}) << "none";
  // A clipping has no file extension, so the value is empty. The shelf now holds x and the
  // clipping, hence 2.
  EXPECT_EQ(signalsOf([&] { shelf.setBEntry(clip); }), QStringList{line("setBEntry", "", 2)});
  EXPECT_EQ(signalsOf([&] { shelf.insert({y}, 0); }), QStringList{}) << "inserting sends nothing";
  // The shelf holds y, x and the clipping. Removing y and x takes only y away, because x is on
  // side A; x and the clipping remain, which gives the count 2 and the extension "txt".
  EXPECT_EQ(signalsOf([&] {
              shelf.removeEntries({y, x});
            }),
            QStringList{line("removeEntriesFromComparisonShelf", "txt", 2)})
      << "the sides stay; the first entry is then x";
}

class ReviewRequests : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.path() + QStringLiteral("/defaults.ini")};
  // Works on the settings above, so it is declared after them and destroyed before them.
  ReviewRequestStateTracker tracker{defaults};
};

TEST_F(ReviewRequests, TheFirstLaunchStoresADefaultRecord) {
  // The record stores the application version, so it is set to a known value before the launch is
  // recorded.
  QCoreApplication::setApplicationVersion(QStringLiteral("4.2"));
  tracker.recordLaunch();
  const std::optional<QByteArray> stored = defaults.dataValue(ReviewRequestStateTracker::kStateKey);
  ASSERT_TRUE(stored);
  const QJsonObject json = QJsonDocument::fromJson(*stored).object();
  EXPECT_EQ(json.size(), 7);
  EXPECT_EQ(json.value(QLatin1String("launchCount")).toInt(), 1);
  EXPECT_EQ(json.value(QLatin1String("requestCount")).toInt(), 0);
  EXPECT_EQ(json.value(QLatin1String("lastVersion")).toString(), QStringLiteral("4.2"));
  // Dates count seconds from 2001; "never" lies two thousand years before.
  EXPECT_LT(json.value(QLatin1String("lastRequestDate")).toDouble(), -6.3e10);
  // Two thousand years are about 6.31e10 seconds, which is why the stored number lies below
  // -6.3e10. Decoding must give back exactly the default date.
  EXPECT_EQ(tracker.state().lastRequestDate, ReviewRequestStateTracker::State::defaults().lastRequestDate);
}

TEST_F(ReviewRequests, StoredDataThatDoesNotDecodeStartsOver) {
  // Each text fails at a different stage: parsing, a missing crashCount, a number given as text,
  // which is not converted, and a top level that is not an object.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"not JSON", "{launchCount: 3"},
      {"a key missing", R"({"lastRequestDate":0,"lastVersion":"1","requestCount":0,"launchCount":9,)"
                        R"("diffSessionCount":0,"mergeSessionCount":0})"},
      {"a count that is text", R"({"lastRequestDate":0,"lastVersion":"1","requestCount":0,"launchCount":"9",)"
                               R"("diffSessionCount":0,"mergeSessionCount":0,"crashCount":0})"},
      {"an array", "[]"},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    defaults.setValue(ReviewRequestStateTracker::kStateKey, data);
    EXPECT_EQ(tracker.state(), ReviewRequestStateTracker::State::defaults());
    // Counting starts again from zero: the launch gives 1, and not 10 from the 9 that two of the
    // records contain.
    tracker.recordLaunch();
    EXPECT_EQ(tracker.state().launchCount, 1);
    defaults.remove(ReviewRequestStateTracker::kStateKey);
  }
  ReviewRequestStateTracker::State state = ReviewRequestStateTracker::State::defaults();
  // A negative merge count is a valid state, since unresolved merges count down, so it must
  // survive encoding and decoding.
  state.mergeSessionCount = -3;
  state.lastVersion = QStringLiteral("2.0");
  EXPECT_EQ(ReviewRequestStateTracker::decode(ReviewRequestStateTracker::encode(state)), state);
}

TEST_F(ReviewRequests, ARequestIsScheduledOnlyPastTheScore) {
  struct Case {
    const char* name;
    int launches, sessions, crashes;
    bool scheduled;
  };
  // The score is launches plus 10 per session minus 200 per crash, and it must exceed 50. With one
  // crash, 25 sessions give 250 - 200 = 50, which is not enough, and 26 give 60.
  const std::vector<Case> cases = {
      {"two launches, four sessions: 42", 2, 4, 0, false},
      {"two launches, five sessions: 52", 2, 5, 0, true},
      {"one launch, five sessions: 51", 1, 5, 0, true},
      {"no launch, five sessions: 50", 0, 5, 0, false},
      {"a crash cancels twenty sessions", 0, 25, 1, false},
      {"a crash and twenty-six sessions", 0, 26, 1, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    defaults.remove(ReviewRequestStateTracker::kStateKey);
    // The pending request is not part of the stored record, so both are cleared; a request left
    // from the case before would make a case that expects none fail.
    tracker.cancelPendingRequest();
    for (int i = 0; i < test.launches; ++i) tracker.recordLaunch();
    // Crashes are recorded before the sessions because sessions trigger the decision. In the other
    // order the sixth session would already reach 60 and schedule a request before the crash
    // counted.
    for (int i = 0; i < test.crashes; ++i) tracker.recordCrash();
    for (int i = 0; i < test.sessions; ++i) tracker.recordDiffSession();
    EXPECT_EQ(tracker.hasPendingRequest(), test.scheduled);
  }
  tracker.cancelPendingRequest();
  EXPECT_FALSE(tracker.hasPendingRequest());
}

TEST_F(ReviewRequests, MergeSessionsCountResolvedOnesUpAndOthersDown) {
  for (int i = 0; i < 3; ++i) tracker.recordLaunch();
  tracker.recordMergeSession(false);
  EXPECT_EQ(tracker.state().mergeSessionCount, -1);
  EXPECT_FALSE(tracker.hasPendingRequest());
  // The count climbs from -1 to 0, 1 and 2, which makes the score 3, 33 and 63. Only the third
  // resolved merge passes 50.
  tracker.recordMergeSession(true);
  tracker.recordMergeSession(true);
  tracker.recordMergeSession(true);
  // 3 launches + 30 × 2 = 63.
  EXPECT_EQ(tracker.state().mergeSessionCount, 2);
  EXPECT_TRUE(tracker.hasPendingRequest());
  // An unresolved one decides nothing: the request stays.
  tracker.recordMergeSession(false);
  EXPECT_TRUE(tracker.hasPendingRequest());
}

TEST_F(ReviewRequests, ARecentRequestHoldsOffTheNext) {
  ReviewRequestStateTracker::State state = ReviewRequestStateTracker::State::defaults();
  state.lastRequestDate = QDateTime::currentDateTimeUtc().addDays(-30);
  // A hundred launches and the session below score 110, well past 50, so only the request of 30
  // days ago can hold the next one back.
  state.launchCount = 100;
  defaults.setValue(ReviewRequestStateTracker::kStateKey, ReviewRequestStateTracker::encode(state));
  tracker.recordDiffSession();
  EXPECT_FALSE(tracker.hasPendingRequest());
}

// Texts a provider reports.
struct Provider : Keel2AttributedStringsProvider {
  // The left text stays null unless a test sets it, so a test can also cover a provider whose
  // texts are missing.
  SharedAttributedString left, right;
  SharedAttributedString leftAttributedString() const override { return left; }
  SharedAttributedString middleAttributedString() const override { return nullptr; }
  SharedAttributedString rightAttributedString() const override { return right; }
  // Not zero, so the reported number can be recognised as coming from the provider.
  std::int64_t conflictCount() const override { return 2; }
  bool hasMiddleContent() const override { return false; }
  bool hasPreexistingConflictMarkers() const override { return false; }
  Encoding outputEncoding() const override { return Encoding::detected(QStringLiteral("ISO-8859-1")); }
};

class ViewSessions : public UsageSignals {
 protected:
  // The session manager refers to this tracker, so the tracker is declared first and outlives it.
  // The settings come from the base fixture and outlive both.
  ReviewRequestStateTracker tracker{defaults};
  TelemetrySessionManager sessions{tracker};
};

TEST_F(ViewSessions, StartingAgainEndsTheOpenSessionFirst) {
  Keel2ViewController controller;
  sessions.startSession(controller);
  // The second start ends the first session, which sends its signal, and opens a new one. The
  // controller is therefore still listed once.
  sessions.startSession(controller);
  EXPECT_EQ(sessions.activeSessionControllers(), std::vector<Keel2ViewController*>{&controller});
  ASSERT_EQ(signalLines().size(), 1);
  EXPECT_TRUE(signalLines()[0].startsWith(QStringLiteral("signal Keel2ViewControllerSession ")));
  // Off screen, the view has no document: a comparison that is not git.
  EXPECT_TRUE(signalLines()[0].contains(QStringLiteral("\"isGit\": \"false\"")));
  EXPECT_TRUE(signalLines()[0].contains(QStringLiteral("\"didResolve\": \"false\"")));
  sessions.endSession(controller);
  EXPECT_TRUE(sessions.activeSessionControllers().empty());
  EXPECT_EQ(signalLines().size(), 2);
  // Ending again sends nothing.
  sessions.endSession(controller);
  EXPECT_EQ(signalLines().size(), 2);
  // The counts reach the tracker on a later turn of the main loop.
  QCoreApplication::processEvents();
  // Both sessions count, the one ended by the restart and the one ended explicitly.
  EXPECT_EQ(tracker.state().diffSessionCount, 2);
}

// A controller destroyed during its session drops out of the list without a signal, and marking
// another session as resolved sends nothing either, because signals are sent when a session ends.
TEST_F(ViewSessions, AViewThatWentAwayLeavesNoSignal) {
  auto gone = std::make_unique<Keel2ViewController>();
  Keel2ViewController kept;
  sessions.startSession(*gone);
  sessions.startSession(kept);
  gone.reset();
  sessions.markSessionResolved(kept);
  EXPECT_EQ(sessions.activeSessionControllers(), std::vector<Keel2ViewController*>{&kept});
  EXPECT_TRUE(signalLines().isEmpty());
  // The counts are delivered through the event loop, so it has to run before a zero proves that
  // none was queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(tracker.state().diffSessionCount, 0);
}

TEST_F(ViewSessions, AProviderReportsItsTextsOnceWithABreadcrumb) {
  Provider provider;
  // The right text is empty and the left one is null; together they must report a character count
  // of 0.
  provider.right = std::make_shared<platform::AttributedString>();
  sessions.attributedStringsProviderDidLoad(provider, std::chrono::system_clock::now());
  const QStringList lines = signalLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signal Keel2AttributedStringsProviderSession ")));
  // The duration differs from run to run, so only its key is looked for. The two conflicts do not
  // make this a merge: "isMerge" stays false.
  for (const char* entry :
       {"\"charCount\": \"0\"", "\"changeCount\": \"0\"", "\"conflictCount\": \"2\"",
        "\"isMerge\": \"false\"", "\"outputEncoding\": \"Optional(Encoding.detected(\"ISO-8859-1\"))\"",
        "\"duration\": "}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(entry)));
  }
  const std::vector<platform::Breadcrumb> crumbs = platform::CrashReporter::breadcrumbs();
  ASSERT_EQ(crumbs.size(), 1u);
  EXPECT_TRUE(crumbs[0].message.startsWith(QStringLiteral("Keel2AttrSession: [")));
  // The signal carries the duration, the breadcrumb leaves it out.
  EXPECT_FALSE(crumbs[0].message.contains(QStringLiteral("duration")));
}

TEST(TelemetryDuration, IsTheShortestTextThatReadsBack) {
  // Whole seconds keep a ".0", so 3 becomes "3.0", but the exponent form does not: 1e21 becomes
  // "1e+21". A value such as 0.1 must not show the digits of its binary approximation.
  const std::vector<std::pair<double, const char*>> cases = {
      {3.0, "3.0"}, {0.1, "0.1"}, {1.25, "1.25"}, {0.0, "0.0"}, {1e21, "1e+21"}, {123456.789, "123456.789"}};
  for (const auto& [seconds, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TelemetrySessionManager::durationText(seconds), QString::fromLatin1(text));
  }
}

}  // namespace
}  // namespace vantry::app
