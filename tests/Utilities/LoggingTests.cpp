/*
 * Checks log formatting with its privacy markers, the lifetime of the log observer, and the
 * breadcrumbs kept by the crash reporter. Log entries reach a test through an observer that
 * LogCapture installs, then copies out under a lock; formatting is also checked directly, without
 * any capture. The debug switch, the private-text switch, the observer and the breadcrumb store
 * are shared by the process, so tests set or clear what they rely on and switch flags back
 * afterwards.
 */
#include "Utilities/Breadcrumbs.h"
#include "Utilities/Logging.h"
#include "platform/CrashReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::LogEntry;
using platform::LogLevel;

// Collects what the log writes while it lives.
class LogCapture {
 public:
  // The observer holds a plain pointer to this object, so the capture must stay at one address and
  // outlive the observer; the destructor sees to the second.
  LogCapture() {
    platform::Log::setStderrEnabled(false);
    platform::Log::setObserver([this](const LogEntry& e) {
      // Entries can arrive on whichever thread logs, while the test thread reads them.
      std::lock_guard lock(m_mutex);
      m_entries.push_back(e);
    });
  }
  // The observer goes first, in the destructor's body, because the mutex and the vector are
  // destroyed right after it. A call still running at that point would lock a dead mutex, so this
  // leans on the rule checked by ARemovedObserverRunsNoMore.
  ~LogCapture() {
    platform::Log::setObserver(nullptr);
    platform::Log::setStderrEnabled(true);
  }
  // Returns a copy made under the lock, so entries logged later neither change it nor invalidate
  // its iterators.
  std::vector<LogEntry> entries() {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 private:
  std::mutex m_mutex;
  std::vector<LogEntry> m_entries;
};

}  // namespace

TEST(Logging, ErrorWithoutHandleGoesToTheAppLog) {
  LogCapture capture;
  vantry::logError(nullptr, "libgit error: %{public, redact.paths}@",
                   QStringLiteral("could not find repository at '/home/ann/secret project'"));
  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].subsystem, QStringLiteral("com.quendar.larkspan"));
  EXPECT_EQ(entries[0].category, QStringLiteral("app"));
  EXPECT_EQ(entries[0].level, LogLevel::error);
  // A library's message says what failed; only the path in it is private.
  EXPECT_EQ(entries[0].message, QStringLiteral("libgit error: could not find repository at '<private>'"));
}

// Each case gets the same single argument, "x". Text without a marker counts as private, and a
// letter after the marker, as in "%{private}s", is taken with it rather than printed.
TEST(Logging, FormatsFollowPrivacyMarkers) {
  struct Case {
    const char* name;
    const char* format;
    bool showPrivate;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"public text shown", "a %{public}@ b", false, QStringLiteral("a x b")},
      {"private text hidden", "a %{private}s b", false, QStringLiteral("a <private> b")},
      {"unmarked text hidden", "%@", false, QStringLiteral("<private>")},
      {"private shown when enabled", "%@", true, QStringLiteral("x")},
      {"percent escape", "100%% %{public}@", false, QStringLiteral("100% x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Log::setPrivateShown(c.showPrivate);
    EXPECT_EQ(platform::formatLogMessage(c.format, {QStringLiteral("x")}), c.expected);
  }
  platform::Log::setPrivateShown(false);
  // Arguments are used up in order: 3, 10, 1.5 and 255 show as 3, 10, 1.50 and ff. Numbers without
  // a marker are shown, unlike text, but a private marker hides a number too, so 9 becomes
  // <private>.
  EXPECT_EQ(platform::formatLogMessage("%d of %lld, %.2f, %x, %{private}d", {3, qint64(10), 1.5, 255u, 9}),
            QStringLiteral("3 of 10, 1.50, ff, <private>"));
  // Two specifiers with one argument: the second yields <missing> instead of reading past the
  // list.
  EXPECT_EQ(platform::formatLogMessage("%@ and %@", {QStringLiteral("only")}),
            QStringLiteral("<private> and <missing>"));
}

TEST(Logging, RedactsThePathsInAShownText) {
  struct Case {
    const char* name;
    QString text;
    QString expected;
  };
  // Quotes bound a path that may contain spaces, while a bare path ends at the colon, comma or
  // bracket after it. A slash in the middle of a word starts no path, which keeps
  // "refs/heads/main" and "read/write" readable.
  const std::vector<Case> cases = {
      {"quoted path with a space", QStringLiteral("failed to stat '/a b/c': gone"),
       QStringLiteral("failed to stat '<private>': gone")},
      {"double quotes", QStringLiteral("path \"/x/y\" is bad"), QStringLiteral("path \"<private>\" is bad")},
      {"bare path before a colon", QStringLiteral("failed to open /a/b: denied"),
       QStringLiteral("failed to open <private>: denied")},
      {"home path", QStringLiteral("see ~/repo, then"), QStringLiteral("see <private>, then")},
      {"two paths", QStringLiteral("'/a' and (/b)"), QStringLiteral("'<private>' and (<private>)")},
      {"names inside a repository stay", QStringLiteral("reference 'refs/heads/main' not found; a/b"),
       QStringLiteral("reference 'refs/heads/main' not found; a/b")},
      {"a slash inside a word", QStringLiteral("read/write failed"), QStringLiteral("read/write failed")},
  };
  const char* format = "%{public, redact.paths}@";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::formatLogMessage(format, {c.text}), c.expected);
  }
  // With private text shown, the redaction is off as well and the path comes through whole. The
  // flag is put back because it holds for later tests too.
  platform::Log::setPrivateShown(true);
  EXPECT_EQ(platform::formatLogMessage(format, {QStringLiteral("at '/a'")}), QStringLiteral("at '/a'"));
  platform::Log::setPrivateShown(false);
}

// One entry at the end means the first call left nothing behind, not even an entry held until
// debug logging was enabled.
TEST(Logging, DebugEntriesOnlyWhenEnabled) {
  LogCapture capture;
  platform::Log::setDebugEnabled(false);
  vantry::logDebug(nullptr, "hidden");
  platform::Log::setDebugEnabled(true);
  vantry::logDebug(&vantry::OSLog::libgit(), "shown");
  platform::Log::setDebugEnabled(false);
  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, QStringLiteral("LibGit"));
  EXPECT_EQ(entries[0].level, LogLevel::debug);
}

TEST(Logging, HandlesAreMadeOncePerProcess) {
  std::vector<const platform::Logger*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value since the loop changes it. Each thread writes its own slot of
    // a vector that is never resized, so no lock is needed, and the joins make the writes visible
    // here.
    threads.emplace_back([&, i] { seen[i] = &vantry::Logger::process(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* logger : seen) EXPECT_EQ(logger, seen[0]);
  EXPECT_EQ(seen[0]->category(), QStringLiteral("lk.process"));
  EXPECT_EQ(seen[0]->subsystem(), QStringLiteral("UtilitiesTests"));
  EXPECT_EQ(vantry::OSLog::pathwarden().subsystem(), QStringLiteral("com.quendar.larkspan.Pathwarden"));
  EXPECT_EQ(vantry::OSLog::pathwarden().category(), QStringLiteral("File Status"));
}

// A capture ends while other threads log, as a test's does when the work it
// waited for logs again: its observer must not run once it is removed.
TEST(Logging, ARemovedObserverRunsNoMore) {
  struct Owner {
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
  };
  // Counted in an atomic because three threads may run the observer at once; it must outlive them,
  // hence the joins before the end.
  std::atomic<int> lateCalls{0};
  std::atomic<bool> stop{false};
  platform::Log::setStderrEnabled(false);
  std::vector<std::thread> loggers;
  for (int i = 0; i < 3; ++i)
    loggers.emplace_back([&] {
      while (!stop) vantry::logError(nullptr, "busy");
    });
  // Kept to the end: a late call reads its flag, not freed memory.
  std::vector<std::unique_ptr<Owner>> owners;
  for (int round = 0; round < 200; ++round) {
    Owner* owner = owners.emplace_back(std::make_unique<Owner>()).get();
    // The yields stretch each call, so that removal is likely to fall in the middle of one.
    platform::Log::setObserver([owner, &lateCalls](const LogEntry&) {
      ++owner->calls;
      // An observer that takes a little while, as one that stores does.
      for (int i = 0; i < 20; ++i) std::this_thread::yield();
      if (owner->removed) ++lateCalls;
    });
    // Removed while the loggers are calling it.
    while (owner->calls == 0) std::this_thread::yield();
    // Removal has to wait for calls in progress. If it returned early, a call still yielding would
    // find the flag set on the next line and count as late.
    platform::Log::setObserver(nullptr);
    owner->removed = true;
  }
  stop = true;
  for (std::thread& logger : loggers) logger.join();
  platform::Log::setStderrEnabled(true);
  EXPECT_EQ(lateCalls, 0);
}

// Raw values run from 0 for none to 5 for fatal; 6 is past the end and gives no level instead of
// the nearest one.
TEST(Breadcrumbs, LevelsFromRawValues) {
  EXPECT_EQ(vantry::breadcrumbLevelFromRaw(0), vantry::BreadcrumbLevel::none);
  EXPECT_EQ(vantry::breadcrumbLevelFromRaw(5), vantry::BreadcrumbLevel::fatal);
  EXPECT_EQ(vantry::breadcrumbLevelFromRaw(6), std::nullopt);
}

TEST(Breadcrumbs, ProxyForwardsLevelCategoryAndType) {
  // Earlier tests may have left crumbs, and the count below must be exact.
  platform::CrashReporter::clearBreadcrumbs();
  vantry::BreadcrumbProxy::addBreadcrumb(
      QStringLiteral("detected windows-1252"), vantry::BreadcrumbLevel::info,
      vantry::BreadcrumbCategory::encoding(), vantry::BreadcrumbType::defaultType());
  vantry::BreadcrumbProxy::addBreadcrumb(QStringLiteral("no category"), vantry::BreadcrumbLevel::warning,
                                         std::nullopt, vantry::BreadcrumbType::debug());
  const auto crumbs = platform::CrashReporter::breadcrumbs();
  ASSERT_EQ(crumbs.size(), 2u);
  EXPECT_EQ(crumbs[0].message, QStringLiteral("detected windows-1252"));
  // The reporter stores the level as its raw number: info is 2 and warning is 3.
  EXPECT_EQ(crumbs[0].level, 2u);
  EXPECT_EQ(crumbs[0].category, QStringLiteral("encoding"));
  EXPECT_EQ(crumbs[0].type, QStringLiteral("default"));
  EXPECT_EQ(crumbs[1].level, 3u);
  EXPECT_FALSE(crumbs[1].category.has_value());
}

TEST(Breadcrumbs, RingKeepsTheNewest) {
  platform::CrashReporter::clearBreadcrumbs();
  // Five more than fit, so crumbs 0 to 4 are pushed out and "5" is the oldest left, at the front.
  const size_t total = platform::CrashReporter::kCapacity + 5;
  for (size_t i = 0; i < total; ++i) {
    vantry::CrashReporter::addBreadcrumb(QString::number(i), 2, std::nullopt, QStringLiteral("default"));
  }
  const auto crumbs = platform::CrashReporter::breadcrumbs();
  ASSERT_EQ(crumbs.size(), platform::CrashReporter::kCapacity);
  EXPECT_EQ(crumbs.front().message, QStringLiteral("5"));
  EXPECT_EQ(crumbs.back().message, QString::number(total - 1));
}
