#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/history/CommitAheadBehindStatus.h"
#include "GitCore/history/RawTrack.h"

#include <QList>

#include <cstdint>
#include <deque>
#include <optional>

namespace vantry {

// History rows in a few bytes each, appended in walk order and read back by
// index. A row keeps its commit id, mark and dot lane; its tracks are bytes
// in one shared store: a lane number and a colour a byte each while the
// lanes stay below 256, and of a child track only its lower lane when it
// continues the row above's parent track as the row sequence makes it (its
// upper lane and colour are that track's). No text is kept: the tracks come
// back without targets and merge flags, as the sequence leaves a row once it
// has built the next. Not thread-safe.
class PackedCommitRows {
 public:
  struct Row {
    OID oid = OID::zero();
    bool hasCommit = false;
    CommitAheadBehindStatus aheadBehindStatus = CommitAheadBehindStatus::neither;
    std::int16_t commitIndex = -1;
    QList<RawTrack> childTracks;
    QList<RawTrack> parentTracks;
  };

  // `parentTracks` are the row's as the sequence handed it out, merge flags
  // still set; the row's own lists may have lost them since.
  void append(const OID& oid, bool hasCommit, CommitAheadBehindStatus aheadBehindStatus,
              std::int16_t commitIndex, const QList<RawTrack>& childTracks,
              const QList<RawTrack>& parentTracks);

  size_t size() const { return m_rows.size(); }
  const OID& oid(size_t index) const { return m_rows[index].oid; }
  Row row(size_t index) const;

 private:
  enum Flag : std::uint8_t { kHasCommit = 1, kWide = 2, kChildrenContinue = 4 };
  struct Entry {
    OID oid;
    std::uint64_t offset;
    std::uint16_t childTracks;
    std::uint16_t parentTracks;
    std::int16_t commitIndex;
    CommitAheadBehindStatus aheadBehindStatus;
    std::uint8_t flags;
  };

  void putLane(std::int16_t lane, bool wide);
  std::int16_t lane(std::uint64_t& at, bool wide) const;
  void putTrack(const RawTrack& track, bool wide);
  RawTrack track(std::uint64_t& at, bool wide) const;
  // The parent tracks of a row with their merge flags, as stored.
  QList<RawTrack> storedParentTracks(const Entry& entry) const;

  // Deques, so that a long history grows without copying what it holds.
  std::deque<Entry> m_rows;
  std::deque<std::uint8_t> m_bytes;
  // The last row's parent tracks as appended, merge flags set.
  QList<RawTrack> m_lastParentTracks;
};

}  // namespace vantry
