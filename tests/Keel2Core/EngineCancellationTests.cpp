/*
 * Checks that the compare and merge engines give up between passes once their token is cancelled.
 * Each table case runs one engine under a fresh token and cancels it at a chosen point, while
 * DebugLog collects the debug messages of that run. A case passes when there is no usable output
 * and exactly one message names the pass that was not started. Two further tests cover the entry
 * points that hand work to the pool and a run with no token installed.
 */
#include "Keel2Core/compare/ComparisonInput.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "platform/CancellationToken.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using namespace vantry;
using platform::CancellationToken;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Many lines with a change every few, so that every pass has work.
QString lines(int count, const char* changed) {
  QString text;
  for (int line = 0; line < count; ++line)
    text += line % 7 == 3 ? QString::fromUtf8(changed) : QStringLiteral("line %1\n").arg(line);
  return text;
}

// The engines' debug lines while `run` runs.
class DebugLog {
 public:
  // Runs the work inside the constructor, so the lines are complete once the object exists. The
  // observer captures this and is removed before the constructor ends, as the log outlives the
  // object.
  explicit DebugLog(const std::function<void()>& run) {
    platform::Log::setDebugEnabled(true);
    platform::Log::setStderrEnabled(false);
    platform::Log::setObserver([this](const platform::LogEntry& entry) {
      // Messages may arrive on another thread than the one that reads them.
      std::lock_guard lock(m_mutex);
      if (entry.level == platform::LogLevel::debug) m_lines.append(entry.message);
    });
    run();
    platform::Log::setObserver(nullptr);
    platform::Log::setStderrEnabled(true);
    platform::Log::setDebugEnabled(false);
  }
  QStringList lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  QStringList m_lines;
};

// The token comes by value, yet cancelling that copy has to reach the one that the Scope
// installed.
struct Case {
  const char* name;
  // Runs the engine with `token` installed; cancels it where the case says.
  // Answers whether the engine gave a result.
  std::function<bool(CancellationToken token)> run;
  // The one debug line the engine writes where it stops.
  const char* stopLine;
};

}  // namespace

// Each run checks where it stops: the log names the pass it did not start,
// so the passes after a cancellation are shown not to have run.
TEST(EngineCancellation, ACancelledEngineStopsBetweenPassesWithNoResult) {
  const QString left = lines(2000, "left\n");
  const QString right = lines(2000, "right\n");
  const std::vector<Case> cases{
      {"a comparison cancelled before it starts",
       [&](CancellationToken token) {
         token.cancel();
         return compareTexts(left, right, false, true, true).has_value();
       },
       "The two-way compare stopped on cancellation before the line diff"},
      {"a comparison cancelled during its line diff",
       [&](CancellationToken token) {
         // The callback for the diff options serves as a hook to cancel while the first pass is
         // under way.
         std::optional<DiffToolData> data =
             makeDiffToolData(left, right, false, false, [&](git_diff_options&) { token.cancel(); });
         return data && buildDiffToolAttributedStrings(std::move(*data), true).has_value();
       },
       "The two-way compare stopped on cancellation before segments"},
      {"a merge cancelled before its decode",
       [&](CancellationToken token) {
         token.cancel();
         return mergedAndReported([&] {
                  return buildMergeToolData(left, left, right, ConflictMarkers::defaultMarkers(),
                                            std::nullopt, Encoding::utf8());
                })
             .has_value();
       },
       "The three-way merge stopped on cancellation before the decode"},
      {"a merge cancelled once its input is built",
       [&](CancellationToken token) {
         return mergedAndReported([&] {
                  std::optional<MergeToolData> data = buildMergeToolData(
                      left, left, right, ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
                  // Cancels after the data exists but before it is handed back, so the input is
                  // finished when the next pass is due.
                  token.cancel();
                  return data;
                })
             .has_value();
       },
       "The three-way merge stopped on cancellation before the panes"},
      {"a merge's rows cancelled before they are built",
       [&](CancellationToken token) {
         const std::optional<MergeToolData> data = buildMergeToolData(
             left, left, right, ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
         // Missing data would be a failure ahead of the cancellation. Answering true makes the
         // case fail rather than pass for the wrong reason.
         if (!data) return true;
         token.cancel();
         // The strings come back even after a cancellation, so an empty middle counts as no
         // result.
         return buildMergeToolAttributedStrings(*data).middle->length() > 0;
       },
       "The three-way merge stopped on cancellation before the rows"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const CancellationToken token;
    // Starts as true, so a run that never assigns it fails.
    bool gaveResult = true;
    DebugLog log([&] {
      const CancellationToken::Scope scope(token);
      gaveResult = test.run(token);
    });
    EXPECT_FALSE(gaveResult);
    // Compares whole messages, so a stop at another pass gives 0 and a repeated stop gives 2.
    EXPECT_EQ(log.lines().count(s(test.stopLine)), 1) << log.lines().join(u'\n').toStdString();
  }
}

TEST(EngineCancellation, TheEntryPointsTakeTheCallersTokenToThePool) {
  const QString left = lines(200, "left\n");
  const QString right = lines(200, "right\n");
  CancellationToken token;
  token.cancel();
  // Lives to the end of the test and so covers both calls below.
  const CancellationToken::Scope scope(token);
  EXPECT_FALSE(makeDiffToolAttributedStrings(left, right, false, true, true).result());
  EXPECT_FALSE(makeMergeToolAttributedStrings(left, left, right, Encoding::utf8()).result());
}

// Uses the same texts and arguments as the test before, but no Scope. Results here show that the
// token, not the input, is what leaves the other test without any.
TEST(EngineCancellation, AnEngineOutsideAnyTaskIsNeverCancelled) {
  const QString left = lines(200, "left\n");
  const QString right = lines(200, "right\n");
  EXPECT_TRUE(compareTexts(left, right, false, true, true).has_value());
  EXPECT_TRUE(makeMergeToolAttributedStrings(left, left, right, Encoding::utf8()).result().has_value());
}
