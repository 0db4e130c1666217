#pragma once

#include <QDateTime>
#include <QString>

#include <mutex>

namespace platform {
class UserDefaults;
}

namespace vantry::app {

// How the application has been used, kept as JSON under
// "ReviewRequestState", and the decision whether to ask for a review. The
// request itself shows nothing here; only whether one is pending is kept.
// Every operation reads the stored record afresh and runs whole under the
// tracker's lock, so two counts never lose an update. Any thread.
class ReviewRequestStateTracker {
 public:
  static inline const QString kStateKey = QStringLiteral("ReviewRequestState");
  // A request is considered only when the last one is older than this.
  static constexpr qint64 kRequestIntervalSeconds = 7'776'000;

  struct State {
    QDateTime lastRequestDate;
    QString lastVersion;
    qint64 requestCount = 0;
    qint64 launchCount = 0;
    qint64 diffSessionCount = 0;
    qint64 mergeSessionCount = 0;
    qint64 crashCount = 0;

    // The record of a first launch: never asked, this version.
    static State defaults();
    qint64 score() const {
      return 10 * diffSessionCount + launchCount + 30 * mergeSessionCount - 200 * crashCount;
    }
    bool operator==(const State&) const = default;
  };

  // The record's JSON (dates as seconds since 2001-01-01 UTC) and back; a
  // text that is not such a record with all seven keys reads as none.
  static QByteArray encode(const State& state);
  static std::optional<State> decode(const QByteArray& json);

  static ReviewRequestStateTracker& shared();
  explicit ReviewRequestStateTracker(platform::UserDefaults& defaults);

  // The stored record, or the defaults when there is none or it does not
  // decode (the bad data stays until the next save).
  State state() const;

  void recordLaunch();
  void recordCrash();
  void recordDiffSession();
  void recordMergeSession(bool didResolve);
  void cancelPendingRequest();
  bool hasPendingRequest() const;

 private:
  State load() const;
  void save(const State& state);
  void scheduleRequestIfNeeded(const State& state);

  platform::UserDefaults& m_defaults;
  mutable std::mutex m_mutex;
  bool m_requestPending = false;
};

}  // namespace vantry::app
