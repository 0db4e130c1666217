#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

class QAbstractItemView;

namespace platform::ui {
class Popover;
}

namespace vantry {

// Teaches that Ctrl+click on a second commit compares the two: a popover
// beside the history list after a single selection, at most once every 12
// hours, and never again once two rows were selected together. Its state
// lives in the user defaults and outlives the process. Main thread.
class CompareTwoCommitsTip {
 public:
  static inline const QString kHaveComparedTwoCommitsKey =
      QStringLiteral("CompareTwoCommitsTip.haveComparedTwoCommitsKey");
  // Seconds since 1 January 2001 00:00:00 UTC; 0 or less means never.
  static inline const QString kLastShownDateKey =
      QStringLiteral("CompareTwoCommitsTip.lastShownDateDefaultsKey");
  static constexpr std::chrono::seconds kMinimumInterval{43200};
  // The popover points at the list's top part, at most this tall.
  static constexpr int kMaximumAnchorHeight = 300;

  // Run after every selection change of the history list. Returns the
  // popover when it showed one: a tip, which takes no key or click of the
  // window's and closes itself at the user's next key or click elsewhere.
  static platform::ui::Popover* showIfNeeded(QAbstractItemView* table,
                                             const QDateTime& now = QDateTime::currentDateTimeUtc());

  static double secondsSinceReferenceDate(const QDateTime& date);
  static QDateTime referenceDate();
};

}  // namespace vantry
