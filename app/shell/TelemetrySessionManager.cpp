/*
 * Times how long views stay open and reports each ended session as a usage signal and to the
 * review-request tracker. startSession adds an entry and endSession takes it out and passes it to
 * end, which reads the document's state at that moment; endSession must therefore be called while
 * the view still has its window and document. Entries whose view was destroyed first are purged
 * without a report. Loads of attributed strings are reported on their own and keep no entry.
 */
#include "app/shell/TelemetrySessionManager.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "app/documents/DocumentFacts.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "platform/CrashReporter.h"
#include "platform/UsageAnalytics.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/WindowController.h"

#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantry::app {

namespace {

// Payload values are strings, and end() compares them with "true", so this spelling must stay in
// step with it.
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Null when there is no controller or its window has no window controller; callers must handle a
// missing document.
platform::ui::Document* documentOf(Keel2ViewController* controller) {
  if (!controller) return nullptr;
  const platform::ui::WindowController* windowController =
      platform::ui::WindowController::of(controller->window());
  return windowController ? windowController->document() : nullptr;
}

}  // namespace

std::shared_ptr<TelemetrySessionManager> TelemetrySessionManager::shared() {
  // Created once, on first use. Shared ownership lets the telemetry proxies hold the same manager.
  static const auto manager = std::make_shared<TelemetrySessionManager>(ReviewRequestStateTracker::shared());
  return manager;
}

TelemetrySessionManager::TelemetrySessionManager(ReviewRequestStateTracker& tracker) : m_tracker(tracker) {}

QString TelemetrySessionManager::durationText(double seconds) {
  char buffer[64];
  // Without a format argument, to_chars writes the shortest text that reads back exactly, which
  // fits easily in 64 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
  // 2.5 stays "2.5" and 3 becomes "3.0". 100000 comes out as "1e+05" and is left alone, as are
  // infinity and NaN, where a suffix would make no number.
  if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

QMap<QString, QString> TelemetrySessionManager::viewSessionProperties(Keel2ViewController* controller) {
  const platform::ui::Document* document = documentOf(controller);
  // A merge counts as resolved when its document has no unsaved edits at this moment. Without a
  // document all three flags are "false" and the extension is empty.
  const bool merge = document && DocumentFacts::isMerge(*document);
  return {{QStringLiteral("didResolve"), flag(merge && !document->isEdited())},
          {QStringLiteral("isMerge"), flag(merge)},
          {QStringLiteral("fileExtension"), document ? DocumentFacts::fileExtension(*document) : QString()},
          {QStringLiteral("isGit"), flag(document && DocumentFacts::isGit(*document))}};
}

QMap<QString, QString> TelemetrySessionManager::providerSessionProperties(
    const Keel2AttributedStringsProvider& provider) {
  const SharedAttributedString right = provider.rightAttributedString();
  const qsizetype length = right ? right->length() : 0;
  // The change count is read from the segment index of the last character. Empty or missing text
  // gives 0, which also avoids a lookup at position -1.
  const std::int64_t changes = length > 0 ? segmentIndexAt(*right, length - 1) : 0;
  return {{QStringLiteral("isMerge"), flag(provider.hasMiddleContent())},
          {QStringLiteral("hasPreexistingConflictMarkers"), flag(provider.hasPreexistingConflictMarkers())},
          {QStringLiteral("outputEncoding"),
           QStringLiteral("Optional(Encoding.%1)").arg(provider.outputEncoding().breadcrumbText())},
          {QStringLiteral("charCount"), QString::number(length)},
          {QStringLiteral("changeCount"), QString::number(changes)},
          {QStringLiteral("conflictCount"), QString::number(provider.conflictCount())}};
}

void TelemetrySessionManager::startSession(Keel2ViewController& controller) {
  // Ending any earlier session of the same controller first keeps at most one entry per view; the
  // earlier one is reported as ended.
  endSession(controller);
  // A view that opens puts off a review request that is waiting.
  QTimer::singleShot(0, [&tracker = m_tracker] { tracker.cancelPendingRequest(); });
  // Appending keeps the list ordered from oldest to newest, which activeSessionControllers relies
  // on.
  m_activeSessions.push_back({&controller, QDateTime::currentDateTimeUtc()});
  purgeEndedSessions();
}

void TelemetrySessionManager::endSession(Keel2ViewController& controller) {
  std::vector<ViewSession> ended;
  // Matching entries are copied out and erased before any is reported, so end() works on its own
  // copies and the list no longer holds them while it runs.
  std::copy_if(m_activeSessions.begin(), m_activeSessions.end(), std::back_inserter(ended),
               [&](const ViewSession& session) { return session.source == &controller; });
  std::erase_if(m_activeSessions, [&](const ViewSession& session) { return session.source == &controller; });
  for (const ViewSession& session : ended) end(session);
  purgeEndedSessions();
}

void TelemetrySessionManager::markSessionResolved(Keel2ViewController& /*controller*/) {
  // Whether the merge was left resolved is read from its document when the
  // session ends; marking only drops sessions whose views have gone.
  purgeEndedSessions();
}

void TelemetrySessionManager::attributedStringsProviderDidLoad(
    const Keel2AttributedStringsProvider& provider, std::chrono::system_clock::time_point startTime) {
  const QMap<QString, QString> properties = providerSessionProperties(provider);
  const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now() - startTime).count();
  QMap<QString, QString> payload = properties;
  payload.insert(QStringLiteral("duration"), durationText(seconds));
  // The breadcrumb is left only when send returns true. It carries the properties without the
  // duration, which is why the payload is a separate copy.
  if (!platform::UsageAnalytics::shared().send(kProviderSessionSignal, seconds, payload)) return;
  platform::CrashReporter::addBreadcrumb(
      {QStringLiteral("Keel2AttrSession: ") + platform::UsageAnalytics::payloadText(properties),
       2,
       std::nullopt,
       QStringLiteral("default"),
       {}});
}

std::vector<Keel2ViewController*> TelemetrySessionManager::activeSessionControllers() const {
  std::vector<Keel2ViewController*> controllers;
  for (const ViewSession& session : m_activeSessions) controllers.push_back(session.source.data());
  return controllers;
}

void TelemetrySessionManager::end(const ViewSession& session) {
  // The pointer is null once the view is destroyed; its document can no longer be reached, so
  // nothing is reported.
  if (!session.source) return;
  const QMap<QString, QString> properties = viewSessionProperties(session.source);
  const bool merge = properties.value(QStringLiteral("isMerge")) == QLatin1String("true");
  const bool resolved = properties.value(QStringLiteral("didResolve")) == QLatin1String("true");
  // Runs from the event loop after this call has returned. The two flags are captured by value
  // because the view may be gone by then; the tracker is captured by reference and must still
  // exist.
  QTimer::singleShot(0, [&tracker = m_tracker, merge, resolved] {
    if (merge) {
      tracker.recordMergeSession(resolved);
    } else {
      tracker.recordDiffSession();
    }
  });
  // Milliseconds become seconds, so 2500 gives 2.5. Both times are in UTC, so a change of time
  // zone or daylight saving does not alter the difference.
  const double seconds = double(session.startTime.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
  QMap<QString, QString> payload = properties;
  payload.insert(QStringLiteral("duration"), durationText(seconds));
  platform::UsageAnalytics::shared().send(kViewSessionSignal, seconds, payload);
}

void TelemetrySessionManager::purgeEndedSessions() {
  // QPointer turns null by itself when its view is destroyed, so this finds views that never
  // reached endSession.
  std::erase_if(m_activeSessions, [](const ViewSession& session) { return session.source.isNull(); });
}

}  // namespace vantry::app
