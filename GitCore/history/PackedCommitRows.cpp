#include "GitCore/history/PackedCommitRows.h"

namespace vantry {

namespace {

bool fitsBytes(const QList<RawTrack>& tracks) {
  for (const RawTrack& track : tracks)
    if (track.from < 0 || track.from > 255 || track.to < 0 || track.to > 255 || track.colourIndex < 0)
      return false;
  return true;
}

// The tracks that enter the next row: those not ending at the lower edge.
QList<RawTrack> continuing(const QList<RawTrack>& parentTracks) {
  QList<RawTrack> tracks;
  for (const RawTrack& track : parentTracks)
    if (!track.isNonFinalMerge) tracks.append(track);
  return tracks;
}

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

void PackedCommitRows::putLane(std::int16_t lane, bool wide) {
  const auto bits = std::uint16_t(lane);
  if (wide) m_bytes.push_back(std::uint8_t(bits >> 8));
  m_bytes.push_back(std::uint8_t(bits & 0xFF));
}

std::int16_t PackedCommitRows::lane(std::uint64_t& at, bool wide) const {
  std::uint16_t bits = 0;
  if (wide) bits = std::uint16_t(m_bytes[at++]) << 8;
  bits |= m_bytes[at++];
  return std::int16_t(bits);
}

void PackedCommitRows::putTrack(const RawTrack& track, bool wide) {
  putLane(track.from, wide);
  putLane(track.to, wide);
  // The colour in the low seven bits, the merge flag above them; a wide
  // row keeps a whole byte for a colour.
  if (wide) {
    m_bytes.push_back(std::uint8_t(track.colourIndex));
    m_bytes.push_back(track.isNonFinalMerge ? 1 : 0);
  } else {
    m_bytes.push_back(std::uint8_t(track.colourIndex) | (track.isNonFinalMerge ? 0x80 : 0));
  }
}

RawTrack PackedCommitRows::track(std::uint64_t& at, bool wide) const {
  RawTrack track;
  track.from = lane(at, wide);
  track.to = lane(at, wide);
  if (wide) {
    track.colourIndex = std::int8_t(m_bytes[at++]);
    track.isNonFinalMerge = m_bytes[at++] != 0;
  } else {
    const std::uint8_t byte = m_bytes[at++];
    track.colourIndex = std::int8_t(byte & 0x7F);
    track.isNonFinalMerge = (byte & 0x80) != 0;
  }
  return track;
}

void PackedCommitRows::append(const OID& oid, bool hasCommit, CommitAheadBehindStatus aheadBehindStatus,
                              std::int16_t commitIndex, const QList<RawTrack>& childTracks,
                              const QList<RawTrack>& parentTracks) {
  const bool wide = !fitsBytes(childTracks) || !fitsBytes(parentTracks);
  const bool continues = !m_rows.empty() && childrenContinue(childTracks, continuing(m_lastParentTracks));
  std::uint8_t flags = 0;
  if (hasCommit) flags |= kHasCommit;
  if (wide) flags |= kWide;
  if (continues) flags |= kChildrenContinue;
  m_rows.push_back(Entry{oid, std::uint64_t(m_bytes.size()), std::uint16_t(childTracks.size()),
                         std::uint16_t(parentTracks.size()), commitIndex, aheadBehindStatus, flags});
  for (const RawTrack& child : childTracks) {
    if (continues)
      putLane(child.to, wide);
    else
      putTrack(child, wide);
  }
  for (const RawTrack& parent : parentTracks) putTrack(parent, wide);
  m_lastParentTracks = parentTracks;
}

QList<RawTrack> PackedCommitRows::storedParentTracks(const Entry& entry) const {
  const bool wide = (entry.flags & kWide) != 0;
  const bool continues = (entry.flags & kChildrenContinue) != 0;
  // Past the child tracks: a lane or a whole track each.
  const std::uint64_t childSize = continues ? (wide ? 2 : 1) : (wide ? 6 : 3);
  std::uint64_t at = entry.offset + std::uint64_t(entry.childTracks) * childSize;
  QList<RawTrack> tracks;
  tracks.reserve(entry.parentTracks);
  for (int k = 0; k < entry.parentTracks; ++k) tracks.append(track(at, wide));
  return tracks;
}

PackedCommitRows::Row PackedCommitRows::row(size_t index) const {
  const Entry& entry = m_rows[index];
  const bool wide = (entry.flags & kWide) != 0;
  Row row{entry.oid, (entry.flags & kHasCommit) != 0, entry.aheadBehindStatus, entry.commitIndex, {}, {}};
  std::uint64_t at = entry.offset;
  row.childTracks.reserve(entry.childTracks);
  if (entry.flags & kChildrenContinue) {
    const QList<RawTrack> above = continuing(storedParentTracks(m_rows[index - 1]));
    for (int k = 0; k < entry.childTracks; ++k) {
      const std::int16_t to = lane(at, wide);
      row.childTracks.append(RawTrack{above[k].to, to, above[k].colourIndex, false, std::nullopt});
    }
  } else {
    for (int k = 0; k < entry.childTracks; ++k) row.childTracks.append(track(at, wide));
  }
  row.parentTracks.reserve(entry.parentTracks);
  for (int k = 0; k < entry.parentTracks; ++k) row.parentTracks.append(track(at, wide));
  // What the sequence leaves of a row it has passed.
  for (QList<RawTrack>* tracks : {&row.childTracks, &row.parentTracks})
    for (RawTrack& track : *tracks) track.isNonFinalMerge = false;
  return row;
}

}  // namespace vantry
