#include "GitKit/historyview/avatars/AvatarFetchFailures.h"

#include <algorithm>

namespace vantry {

namespace {

QString keyOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

}  // namespace

AvatarFetchFailures& AvatarFetchFailures::shared() {
  if (AvatarFetchFailures* installed = Installation::installed()) return *installed;
  // Never destroyed: a load may still end as the process does.
  static AvatarFetchFailures* failures = new AvatarFetchFailures;
  return *failures;
}

void AvatarFetchFailures::record(const QUrl& url, Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  m_failures.insert(keyOf(url), now);
  // Browsing a long history meets author after author: the expired ones go
  // now and then, each time the memory has doubled.
  if (m_failures.size() < m_pruneAt) return;
  m_failures.removeIf([now](QHash<QString, Clock::time_point>::iterator entry) {
    return now - entry.value() >= kRetryAfter;
  });
  m_pruneAt = std::max<qsizetype>(m_pruneAt, 2 * m_failures.size());
}

bool AvatarFetchFailures::failedRecently(const QUrl& url, Clock::time_point now) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_failures.constFind(keyOf(url));
  return found != m_failures.constEnd() && now - *found < kRetryAfter;
}

void AvatarFetchFailures::forget(const QUrl& url) {
  std::lock_guard lock(m_mutex);
  m_failures.remove(keyOf(url));
}

qsizetype AvatarFetchFailures::count() const {
  std::lock_guard lock(m_mutex);
  return m_failures.size();
}

}  // namespace vantry
