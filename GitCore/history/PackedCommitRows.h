#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/history/CommitAheadBehindStatus.h"
#include "GitCore/history/RawTrack.h"

#include <QList>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace vantry {

// History rows in a few bytes each, appended in walk order and read back by
// index. A row keeps its commit id, mark and dot lane; its tracks are bytes
// in one shared store: a lane number and a colour a byte each while the
// lanes stay below 256, and of a child track only its lower lane when it
// continues the row above's parent track as the row sequence makes it (its
// upper lane and colour are that track's). A wide graph changes only a few
// lanes from one row to the next, so a row keeps each of its two track
// lists as the bytes that differ from the row above's, between the bytes
// both share at the start and at the end; every kRowsPerKey-th row keeps
// them whole, so that a row is read back from at most that many. No text
// is kept: the tracks come back without targets and merge flags, as the
// sequence leaves a row once it has built the next. Not thread-safe.
class PackedCommitRows {
 public:
  static constexpr size_t kRowsPerKey = 32;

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
  // The bytes the tracks of every row take in the store.
  size_t trackBytes() const { return m_bytes.size(); }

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
  using Bytes = std::vector<std::uint8_t>;
  // A row's two track lists in their byte form.
  struct TrackBytes {
    Bytes children;
    Bytes parents;
  };

  static void putLane(Bytes& bytes, std::int16_t lane, bool wide);
  static std::int16_t lane(const Bytes& bytes, size_t& at, bool wide);
  static void putTrack(Bytes& bytes, const RawTrack& track, bool wide);
  static RawTrack track(const Bytes& bytes, size_t& at, bool wide);
  void putNumber(size_t value);
  size_t number(std::uint64_t& at) const;
  void putWhole(const Bytes& bytes);
  void putChange(const Bytes& above, const Bytes& bytes);
  Bytes whole(std::uint64_t& at) const;
  Bytes changed(std::uint64_t& at, const Bytes& above) const;
  // The track bytes of row `index`, read forward from the key row before it;
  // `above` gets those of the row before it, when there is one in reach.
  TrackBytes trackBytes(size_t index, TrackBytes* above) const;
  // The parent tracks of a row with their merge flags, as stored.
  static QList<RawTrack> storedParentTracks(const Entry& entry, const Bytes& parents);

  // Deques, so that a long history grows without copying what it holds.
  std::deque<Entry> m_rows;
  std::deque<std::uint8_t> m_bytes;
  // The last row's track bytes, and its parent tracks as appended, merge
  // flags set.
  TrackBytes m_last;
  QList<RawTrack> m_lastParentTracks;
};

}  // namespace vantry
