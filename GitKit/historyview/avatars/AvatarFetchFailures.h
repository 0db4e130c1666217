#pragma once

#include "platform/SharedInstance.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <mutex>

namespace vantry {

// The "avatar:" URLs whose fetches gave no picture lately. A row drawn
// again, a reused row or a second row of the same person then asks the
// network nothing; only a request after kRetryAfter asks again, so that an
// address gets a picture once the network is back, and nothing runs while
// nobody asks. Safe on any thread.
class AvatarFetchFailures {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kRetryAfter{15};

  // The memory installed now (a test's, for its scope), else the process's.
  static AvatarFetchFailures& shared();
  using Installation = platform::SharedInstance<AvatarFetchFailures>;

  void record(const QUrl& url, Clock::time_point now = Clock::now());
  // Whether `url` failed less than kRetryAfter before `now`.
  bool failedRecently(const QUrl& url, Clock::time_point now = Clock::now()) const;
  // A picture arrived after all.
  void forget(const QUrl& url);
  qsizetype count() const;

 private:
  mutable std::mutex m_mutex;  // leaf: guards the two fields below
  QHash<QString, Clock::time_point> m_failures;
  qsizetype m_pruneAt = 1024;
};

}  // namespace vantry
