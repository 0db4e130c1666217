#pragma once

#include <QDateTime>

namespace vantry {

// The local time zone the history's dates are shown in. Every conversion
// to local time makes the C library look at the system's zone file again,
// and a history fills many rows at once, two dates a row: the zone is read
// once and again when the TZ variable changes, or a second after it was
// last read, so that a change of the system's zone shows within a second.
// A zone Qt cannot tell as the C library does leaves the conversions to
// the C library. One a thread.
class LocalTimeZone {
 public:
  // `date` as the local time zone gives it.
  static QDateTime toLocal(const QDateTime& date);
};

}  // namespace vantry
