#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/LocalTimeZone.h"

#include <QByteArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using namespace vantry;

namespace {

// Sets TZ for the test and gives the run's own back at the end.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
    set(zone);
  }
  ~ZoneScope() {
    if (m_had)
      qputenv("TZ", m_before);
    else
      qunsetenv("TZ");
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

  static void set(const char* zone) {
    qputenv("TZ", zone);
    tzset();
  }

 private:
  QByteArray m_before;
  bool m_had;
};

QDateTime utc(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

}  // namespace

// The zone read once gives every date the day and time the C library
// gives it: around changes to and from summer time, with half-hour and
// quarter-hour offsets, before 1970 and after 2038, for a date given in
// local time as the tests' own "now" is.
TEST(LocalTimeZone, DatesAreTheCLibrarysLocalTimes) {
  const std::vector<QDateTime> dates = {
      utc(2024, 3, 31, 0, 59),  utc(2024, 3, 31, 1, 0),
      utc(2024, 10, 27, 0, 59), utc(2024, 10, 27, 1, 0),
      utc(2024, 3, 10, 6, 59),  utc(2024, 3, 10, 7, 0),
      utc(2024, 11, 3, 5, 59),  utc(2024, 11, 3, 6, 0),
      utc(2024, 4, 6, 14, 59),  utc(2024, 4, 6, 15, 0),
      utc(2024, 12, 31, 23, 0), utc(1969, 12, 31, 23, 59),
      utc(1905, 6, 1, 12, 0),   utc(2040, 7, 1, 12, 0),
      utc(2024, 2, 29, 10, 30), QDateTime(QDate(2024, 5, 10), QTime(15, 0)),
  };
  for (const char* zone :
       {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
        "Pacific/Kiritimati", "America/St_Johns", "EST5EDT", "<+0330>-3:30"}) {
    SCOPED_TRACE(zone);
    const ZoneScope scope(zone);
    for (const QDateTime& date : dates) {
      SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
      const QDateTime expected = date.toLocalTime();
      const QDateTime local = LocalTimeZone::toLocal(date);
      EXPECT_EQ(local.date(), expected.date());
      EXPECT_EQ(local.time(), expected.time());
      EXPECT_EQ(local.toMSecsSinceEpoch(), date.toMSecsSinceEpoch());
    }
  }
}

// A change of TZ is seen at the next date; a row's day word follows it.
// The zones are spelled as rules, which need no zone files.
TEST(LocalTimeZone, AChangedZoneIsReadAtOnce) {
  const ZoneScope scope("UTC");
  const QDateTime lateEvening = utc(2024, 5, 9, 23, 30);
  const QDateTime now = utc(2024, 5, 10, 9, 0);
  EXPECT_EQ(LocalTimeZone::toLocal(lateEvening).date(), QDate(2024, 5, 9));
  EXPECT_EQ(CommitView::shortDate(lateEvening, now), QStringLiteral("Yesterday"));

  ZoneScope::set("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(LocalTimeZone::toLocal(lateEvening).date(), QDate(2024, 5, 10));
  EXPECT_EQ(CommitView::shortDate(lateEvening, now), QStringLiteral("Today"));

  ZoneScope::set("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(LocalTimeZone::toLocal(lateEvening).time(), QTime(19, 30));
}
