/*
 * Keeps usage counts as one JSON record in the user defaults and works out from them whether a
 * review request is pending. Each record call takes the lock, loads the record, changes one count
 * and saves it; a diff session or a resolved merge then passes the new state to
 * scheduleRequestIfNeeded(). The pending flag lives in memory only, so a new tracker starts
 * without one.
 */
#include "app/shell/ReviewRequestStateTracker.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace vantry::app {

namespace {

// Dates are counted from 2001-01-01 00:00:00 UTC, as stored records have it.
const QDateTime& referenceDate() {
  static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  return date;
}

// The earliest date a record holds: "never asked".
QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// Keeps milliseconds as a fraction: 1500 ms after the reference is 1.5, and earlier dates are
// negative.
double secondsSinceReference(const QDateTime& date) { return double(referenceDate().msecsTo(date)) / 1000.0; }

// The order matters: decode() pairs the keys from index 2 on with its array of counts.
const char* const kKeys[] = {"lastRequestDate",  "lastVersion",       "requestCount", "launchCount",
                             "diffSessionCount", "mergeSessionCount", "crashCount"};

// Takes whole numbers only: 3.0 gives 3, while 3.5 and the string "3" give none. The limit lies
// just under 2^53, up to which a double holds every integer exactly.
std::optional<qint64> integer(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number != std::floor(number) || std::abs(number) > 9.0e15) return std::nullopt;
  return qint64(number);
}

}  // namespace

ReviewRequestStateTracker::State ReviewRequestStateTracker::State::defaults() {
  State state;
  state.lastRequestDate = distantPast();
  state.lastVersion = QCoreApplication::applicationVersion();
  return state;
}

QByteArray ReviewRequestStateTracker::encode(const State& state) {
  QJsonObject object;
  object.insert(QLatin1String("lastRequestDate"), secondsSinceReference(state.lastRequestDate));
  object.insert(QLatin1String("lastVersion"), state.lastVersion);
  object.insert(QLatin1String("requestCount"), double(state.requestCount));
  object.insert(QLatin1String("launchCount"), double(state.launchCount));
  object.insert(QLatin1String("diffSessionCount"), double(state.diffSessionCount));
  object.insert(QLatin1String("mergeSessionCount"), double(state.mergeSessionCount));
  object.insert(QLatin1String("crashCount"), double(state.crashCount));
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// All or nothing: one missing key or one value of the wrong type rejects the record, so no partly
// filled state gets out. Keys beyond the seven are ignored.
std::optional<ReviewRequestStateTracker::State> ReviewRequestStateTracker::decode(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  for (const char* key : kKeys) {
    if (!object.contains(QLatin1String(key))) return std::nullopt;
  }
  const QJsonValue date = object.value(QLatin1String("lastRequestDate"));
  const QJsonValue version = object.value(QLatin1String("lastVersion"));
  if (!date.isDouble() || !std::isfinite(date.toDouble()) || !version.isString()) return std::nullopt;
  State state;
  // Rounding rather than truncating restores the millisecond that encode() wrote, even when the
  // fraction is not exact in binary.
  state.lastRequestDate = referenceDate().addMSecs(qint64(std::llround(date.toDouble() * 1000.0)));
  state.lastVersion = version.toString();
  // Same order as kKeys from "requestCount" on, so index 0 here reads key 2.
  qint64* counts[] = {&state.requestCount, &state.launchCount, &state.diffSessionCount,
                      &state.mergeSessionCount, &state.crashCount};
  for (int index = 0; index < 5; ++index) {
    const std::optional<qint64> count = integer(object.value(QLatin1String(kKeys[index + 2])));
    if (!count) return std::nullopt;
    *counts[index] = *count;
  }
  return state;
}

ReviewRequestStateTracker& ReviewRequestStateTracker::shared() {
  static ReviewRequestStateTracker tracker(platform::UserDefaults::standard());
  return tracker;
}

ReviewRequestStateTracker::ReviewRequestStateTracker(platform::UserDefaults& defaults)
    : m_defaults(defaults) {}

// Takes no lock itself: callers already hold m_mutex, which is not recursive. Defaults are
// returned without being stored.
ReviewRequestStateTracker::State ReviewRequestStateTracker::load() const {
  const std::optional<QByteArray> data = m_defaults.dataValue(kStateKey);
  if (!data) return State::defaults();
  return decode(*data).value_or(State::defaults());
}

void ReviewRequestStateTracker::save(const State& state) { m_defaults.setValue(kStateKey, encode(state)); }

ReviewRequestStateTracker::State ReviewRequestStateTracker::state() const {
  const std::lock_guard lock(m_mutex);
  return load();
}

void ReviewRequestStateTracker::recordLaunch() {
  const std::lock_guard lock(m_mutex);
  State state = load();
  ++state.launchCount;
  save(state);
}

void ReviewRequestStateTracker::recordCrash() {
  const std::lock_guard lock(m_mutex);
  State state = load();
  ++state.crashCount;
  save(state);
}

void ReviewRequestStateTracker::recordDiffSession() {
  const std::lock_guard lock(m_mutex);
  State state = load();
  ++state.diffSessionCount;
  save(state);
  scheduleRequestIfNeeded(state);
}

void ReviewRequestStateTracker::recordMergeSession(bool didResolve) {
  const std::lock_guard lock(m_mutex);
  State state = load();
  // An unresolved merge takes one off, so the count can go below zero; at 30 points a merge, it
  // lowers the score by 30.
  state.mergeSessionCount += didResolve ? 1 : -1;
  save(state);
  // An unresolved merge leaves an earlier pending request as it was.
  if (didResolve) scheduleRequestIfNeeded(state);
}

void ReviewRequestStateTracker::cancelPendingRequest() {
  const std::lock_guard lock(m_mutex);
  m_requestPending = false;
}

bool ReviewRequestStateTracker::hasPendingRequest() const {
  const std::lock_guard lock(m_mutex);
  return m_requestPending;
}

// Called with the lock held. The flag is decided afresh each time, so a request that was pending
// is dropped when the conditions no longer hold. The interval is 90 days of 86,400 seconds, and
// the default date in year 1 is always past it. The score must exceed 50: five diff sessions alone
// make exactly 50 and are not enough, one launch more makes 51 and is. A single crash then takes
// off 200, the worth of twenty diff sessions.
void ReviewRequestStateTracker::scheduleRequestIfNeeded(const State& state) {
  m_requestPending = false;
  const qint64 sinceLastRequest = state.lastRequestDate.secsTo(QDateTime::currentDateTimeUtc());
  if (sinceLastRequest <= kRequestIntervalSeconds) return;
  m_requestPending = state.score() > 50;
}

}  // namespace vantry::app
