/*
 * Turns the two track lists of an appended row into byte strings and writes them to one shared
 * store, either whole or as a difference from the row before. Rows must be appended in sequence,
 * since each append compares against the state the previous one left behind. Reading reverses
 * this: it starts at the nearest key row at or before the index, replays the differences up to the
 * row asked for, then decodes the bytes into tracks. Each reader advances the position it is
 * given, so reads must follow the order of the writes.
 */
#include "GitCore/history/PackedCommitRows.h"

#include "platform/Varint.h"

#include <algorithm>

namespace vantry {

namespace {

// Decides the narrow form. A negative colour also rules it out, because that form has only seven
// bits for the colour.
bool fitsBytes(const QList<RawTrack>& tracks) {
  for (const RawTrack& track : tracks)
    if (track.from < 0 || track.from > 255 || track.to < 0 || track.to > 255 || track.colourIndex < 0)
      return false;
  return true;
}

// The tracks that enter the next row: those not ending at the lower edge.
QList<RawTrack> continuing(const QList<RawTrack>& parentTracks) {
  // With parent tracks 0 to 0, 0 to 1 (flagged) and 2 to 1, the first and third remain, so the
  // next row's children are expected to enter at lanes 0 and 1.
  QList<RawTrack> tracks;
  for (const RawTrack& track : parentTracks)
    if (!track.isNonFinalMerge) tracks.append(track);
  return tracks;
}

// The match is by position, so the same tracks in another order do not count. Two empty lists do
// match, and then no child bytes are needed.
bool childrenContinue(const QList<RawTrack>& childTracks, const QList<RawTrack>& above) {
  if (childTracks.size() != above.size()) return false;
  for (qsizetype k = 0; k < childTracks.size(); ++k) {
    const RawTrack& child = childTracks[k];
    if (child.from != above[k].to || child.colourIndex != above[k].colourIndex || child.isNonFinalMerge)
      return false;
  }
  return true;
}

}  // namespace

void PackedCommitRows::putLane(Bytes& bytes, std::int16_t lane, bool wide) {
  // Going through the unsigned type keeps the bit pattern, so a wide lane of -1 is written as FF
  // FF and reads back as -1. Lane 300 becomes 1, 44, high byte first.
  const auto bits = std::uint16_t(lane);
  if (wide) bytes.push_back(std::uint8_t(bits >> 8));
  bytes.push_back(std::uint8_t(bits & 0xFF));
}

std::int16_t PackedCommitRows::lane(const Bytes& bytes, size_t& at, bool wide) {
  std::uint16_t bits = 0;
  if (wide) bits = std::uint16_t(bytes[at++]) << 8;
  bits |= bytes[at++];
  return std::int16_t(bits);
}

void PackedCommitRows::putTrack(Bytes& bytes, const RawTrack& track, bool wide) {
  putLane(bytes, track.from, wide);
  putLane(bytes, track.to, wide);
  // The colour in the low seven bits, the merge flag above them; a wide
  // row keeps a whole byte for a colour.
  if (wide) {
    bytes.push_back(std::uint8_t(track.colourIndex));
    bytes.push_back(track.isNonFinalMerge ? 1 : 0);
  } else {
    // A track from lane 3 to lane 5 with colour 2 and the merge flag set takes the bytes 03 05 82.
    bytes.push_back(std::uint8_t(track.colourIndex) | (track.isNonFinalMerge ? 0x80 : 0));
  }
}

RawTrack PackedCommitRows::track(const Bytes& bytes, size_t& at, bool wide) {
  RawTrack track;
  track.from = lane(bytes, at, wide);
  track.to = lane(bytes, at, wide);
  if (wide) {
    track.colourIndex = std::int8_t(bytes[at++]);
    track.isNonFinalMerge = bytes[at++] != 0;
  } else {
    const std::uint8_t byte = bytes[at++];
    track.colourIndex = std::int8_t(byte & 0x7F);
    track.isNonFinalMerge = (byte & 0x80) != 0;
  }
  return track;
}

void PackedCommitRows::putNumber(size_t value) { platform::appendVarint(m_bytes, value); }

size_t PackedCommitRows::number(std::uint64_t& at) const {
  auto next = m_bytes.begin() + std::ptrdiff_t(at);
  const std::uint64_t value = platform::readVarint(next);
  // The read moves the iterator past the number, and the new position is handed back as an offset.
  at = std::uint64_t(next - m_bytes.begin());
  return size_t(value);
}

void PackedCommitRows::putWhole(const Bytes& bytes) {
  putNumber(bytes.size());
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// The bytes shared with `above` at the start and at the end are counted, and
// only those between them kept.
void PackedCommitRows::putChange(const Bytes& above, const Bytes& bytes) {
  const size_t shortest = std::min(above.size(), bytes.size());
  size_t head = 0;
  while (head < shortest && above[head] == bytes[head]) ++head;
  // The tail may not reach into the bytes already counted in the head. Going from 1 1 to 1 1 1,
  // the head is 2 and the tail must stay 0, leaving one byte in the middle; counting a tail of 2
  // as well would make the middle's end come before its start.
  size_t tail = 0;
  while (tail < shortest - head && above[above.size() - 1 - tail] == bytes[bytes.size() - 1 - tail]) ++tail;
  putNumber(head);
  putNumber(tail);
  putWhole(Bytes(bytes.begin() + std::ptrdiff_t(head), bytes.end() - std::ptrdiff_t(tail)));
}

PackedCommitRows::Bytes PackedCommitRows::whole(std::uint64_t& at) const {
  const size_t size = number(at);
  const auto begin = m_bytes.begin() + std::ptrdiff_t(at);
  at += size;
  return Bytes(begin, begin + std::ptrdiff_t(size));
}

PackedCommitRows::Bytes PackedCommitRows::changed(std::uint64_t& at, const Bytes& above) const {
  // Head, tail and middle are read in separate statements because each read starts where the one
  // before it ended. `above` must be the very bytes the difference was made against.
  const size_t head = number(at);
  const size_t tail = number(at);
  const Bytes middle = whole(at);
  Bytes bytes;
  bytes.reserve(head + middle.size() + tail);
  bytes.insert(bytes.end(), above.begin(), above.begin() + std::ptrdiff_t(head));
  bytes.insert(bytes.end(), middle.begin(), middle.end());
  bytes.insert(bytes.end(), above.end() - std::ptrdiff_t(tail), above.end());
  return bytes;
}

void PackedCommitRows::append(const OID& oid, bool hasCommit, CommitAheadBehindStatus aheadBehindStatus,
                              std::int16_t commitIndex, const QList<RawTrack>& childTracks,
                              const QList<RawTrack>& parentTracks) {
  // One lane or colour outside the narrow range widens both lists of the row. The row above may
  // have the other width: differences are taken on plain bytes, and each row is decoded by its own
  // flag.
  const bool wide = !fitsBytes(childTracks) || !fitsBytes(parentTracks);
  // The size before the row is added is the row's index, so rows 0, 32, 64 and so on are keys.
  const bool isKey = m_rows.size() % kRowsPerKey == 0;
  // A key row is read without the row above: its child tracks are kept whole.
  const bool continues = !isKey && childrenContinue(childTracks, continuing(m_lastParentTracks));
  std::uint8_t flags = 0;
  if (hasCommit) flags |= kHasCommit;
  if (wide) flags |= kWide;
  if (continues) flags |= kChildrenContinue;
  TrackBytes bytes;
  for (const RawTrack& child : childTracks) {
    if (continues)
      putLane(bytes.children, child.to, wide);
    else
      putTrack(bytes.children, child, wide);
  }
  for (const RawTrack& parent : parentTracks) putTrack(bytes.parents, parent, wide);
  // The entry is added before any track bytes are written, so its offset is where this row's bytes
  // begin.
  m_rows.push_back(Entry{oid, std::uint64_t(m_bytes.size()), std::uint16_t(childTracks.size()),
                         std::uint16_t(parentTracks.size()), commitIndex, aheadBehindStatus, flags});
  if (isKey) {
    putWhole(bytes.children);
    putWhole(bytes.parents);
  } else {
    putChange(m_last.children, bytes.children);
    putChange(m_last.parents, bytes.parents);
  }
  // Replaced only after the differences are written, as they are taken against the previous row's
  // bytes. Key rows set it too, for the row that follows them.
  m_last = std::move(bytes);
  m_lastParentTracks = parentTracks;
}

PackedCommitRows::TrackBytes PackedCommitRows::trackBytes(size_t index, TrackBytes* above) const {
  // For index 70 the key is 64, so row 64 is read whole and six differences are applied to it.
  const size_t key = index - index % kRowsPerKey;
  std::uint64_t at = m_rows[key].offset;
  TrackBytes bytes;
  bytes.children = whole(at);
  bytes.parents = whole(at);
  for (size_t next = key + 1; next <= index; ++next) {
    at = m_rows[next].offset;
    TrackBytes row;
    row.children = changed(at, bytes.children);
    row.parents = changed(at, bytes.parents);
    // The previous row's bytes are moved out only once both differences have been resolved against
    // them. When the index is itself a key the loop does not run and `above` stays untouched.
    if (next == index && above) *above = std::move(bytes);
    bytes = std::move(row);
  }
  return bytes;
}

QList<RawTrack> PackedCommitRows::storedParentTracks(const Entry& entry, const Bytes& parents) {
  const bool wide = (entry.flags & kWide) != 0;
  size_t at = 0;
  QList<RawTrack> tracks;
  tracks.reserve(entry.parentTracks);
  // The width comes from the entry given, so the entry and the bytes must belong to the same row.
  for (int k = 0; k < entry.parentTracks; ++k) tracks.append(track(parents, at, wide));
  return tracks;
}

// The index must be below size(); it is not checked here.
PackedCommitRows::Row PackedCommitRows::row(size_t index) const {
  const Entry& entry = m_rows[index];
  const bool wide = (entry.flags & kWide) != 0;
  const bool continues = (entry.flags & kChildrenContinue) != 0;
  Row row{entry.oid, (entry.flags & kHasCommit) != 0, entry.aheadBehindStatus, entry.commitIndex, {}, {}};
  TrackBytes above;
  // A row that continues the one above is never a key, so a row before it exists and `above` is
  // filled.
  const TrackBytes bytes = trackBytes(index, continues ? &above : nullptr);
  size_t at = 0;
  row.childTracks.reserve(entry.childTracks);
  if (continues) {
    // The merge flags are still needed here to leave out the tracks that ended in the row above;
    // what remains pairs one to one with this row's children, as was checked on appending.
    const QList<RawTrack> entering = continuing(storedParentTracks(m_rows[index - 1], above.parents));
    for (int k = 0; k < entry.childTracks; ++k) {
      const std::int16_t to = lane(bytes.children, at, wide);
      row.childTracks.append(RawTrack{entering[k].to, to, entering[k].colourIndex, false, std::nullopt});
    }
  } else {
    for (int k = 0; k < entry.childTracks; ++k) row.childTracks.append(track(bytes.children, at, wide));
  }
  row.parentTracks = storedParentTracks(entry, bytes.parents);
  // What the sequence leaves of a row it has passed.
  for (QList<RawTrack>* tracks : {&row.childTracks, &row.parentTracks})
    for (RawTrack& track : *tracks) track.isNonFinalMerge = false;
  return row;
}

}  // namespace vantry
