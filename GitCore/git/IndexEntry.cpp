/*
 * Keeps a libgit2 index entry and its path apart, joining them again only on request.
 */
#include "GitCore/git/IndexEntry.h"

namespace vantry {

IndexEntry::IndexEntry(const git_index_entry& entry) : m_entry(entry), m_path(entry.path) {
  m_entry.path = nullptr;
}

QDateTime IndexEntry::modificationDate() const {
  // 2 s and 1999999 ns give 2001, as the division drops part milliseconds.
  const qint64 milliseconds =
      qint64(m_entry.mtime.seconds) * 1000 + qint64(m_entry.mtime.nanoseconds) / 1000000;
  return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

git_index_entry IndexEntry::gitIndexEntry() const {
  git_index_entry entry = m_entry;
  entry.path = m_path.constData();
  return entry;
}

}  // namespace vantry
