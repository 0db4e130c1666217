#pragma once

#include "GitCore/git/OID.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <git2.h>

#include <cstdint>
#include <optional>

namespace vantry {

// One index entry copied out of libgit2, its path included: nothing in it
// points into the index once the call that made it has returned.
class IndexEntry {
 public:
  // Borrowed `entry`: copied at once.
  explicit IndexEntry(const git_index_entry& entry);

  // Relative to the working directory.
  QString path() const { return QString::fromUtf8(m_path); }
  OID oid() const { return OID(m_entry.id); }
  // Seconds since 1970 plus the nanoseconds, to the millisecond.
  QDateTime modificationDate() const;
  std::uint32_t fileSize() const { return m_entry.file_size; }

  // The libgit2 record for handing back to libgit2; its path points into
  // this value and lives as long as it.
  git_index_entry gitIndexEntry() const;

 private:
  git_index_entry m_entry;  // path left null; see m_path
  QByteArray m_path;
};

// The entries of one conflicted path: ancestor (stage 1), ours (stage 2) and
// theirs (stage 3), each absent when that side has none.
struct ConflictEntries {
  std::optional<IndexEntry> ancestor;
  std::optional<IndexEntry> ours;
  std::optional<IndexEntry> theirs;
};

// A small vocabulary of entry states; raw values 0 to 4.
enum class IndexEntryStatus : int {
  updated = 0,
  conflicted = 1,
  added = 2,
  removed = 3,
  upToDate = 4,
};

// None for a raw value outside 0 to 4.
inline std::optional<IndexEntryStatus> indexEntryStatusFromRawValue(int rawValue) {
  if (rawValue < 0 || rawValue > 4) return std::nullopt;
  return static_cast<IndexEntryStatus>(rawValue);
}

}  // namespace vantry
