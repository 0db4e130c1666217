#include "GitKit/historyview/rows/LocalTimeZone.h"

#include <QByteArray>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace vantry {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kRereadAfter{1};

struct ReadZone {
  QByteArray tz;
  Clock::time_point readAt;
  // None when Qt's reading of the zone disagrees with the C library's.
  std::optional<QTimeZone> zone;
};

std::optional<QTimeZone> systemZone() {
  QTimeZone zone = QTimeZone::systemTimeZone();
  if (!zone.isValid()) return std::nullopt;
  // Read the way the C library reads it, or not used: the two must give
  // the same time now.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime byLibrary = now.toLocalTime();
  const QDateTime byZone = now.toTimeZone(zone);
  if (byLibrary.date() != byZone.date() || byLibrary.time() != byZone.time()) return std::nullopt;
  return zone;
}

}  // namespace

QDateTime LocalTimeZone::toLocal(const QDateTime& date) {
  thread_local std::optional<ReadZone> read;
  const Clock::time_point now = Clock::now();
  QByteArray tz = qgetenv("TZ");
  if (!read || read->tz != tz || now - read->readAt >= kRereadAfter)
    read = ReadZone{std::move(tz), now, systemZone()};
  return read->zone ? date.toTimeZone(*read->zone) : date.toLocalTime();
}

}  // namespace vantry
