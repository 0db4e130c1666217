#include "GitCore/history/CommitRowItem.h"

#include "GitCore/git/CommitSignatureResolver.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

QList<RawTrack> withoutTargets(const QList<RawTrack>& tracks) {
  QList<RawTrack> cleared;
  cleared.reserve(tracks.size());
  for (const RawTrack& track : tracks)
    cleared.append(RawTrack{track.from, track.to, track.colourIndex, false, {}});
  return cleared;
}

}  // namespace

CommitRowItem::CommitRowItem(std::optional<Commit> commit,
                             const std::shared_ptr<CommitSignatureResolver>& resolver,
                             CommitAheadBehindStatus aheadBehindStatus)
    : m_aheadBehindStatus(aheadBehindStatus), m_commit(std::move(commit)) {
  if (!resolver) return;
  // The resolver is a main-thread object; the answer is not needed here.
  platform::DispatchQueue::main().async([resolver, oid = this->oid()] { (void)resolver->cachedStatus(oid); });
}

OID CommitRowItem::oid() const { return m_commit ? m_commit->oid() : OID::zero(); }

QList<RawTrack> CommitRowItem::childTracks() const {
  std::lock_guard lock(m_mutex);
  return m_childTracks;
}

QList<RawTrack> CommitRowItem::parentTracks() const {
  std::lock_guard lock(m_mutex);
  return m_parentTracks;
}

std::int16_t CommitRowItem::commitIndex() const {
  std::lock_guard lock(m_mutex);
  return m_commitIndex;
}

void CommitRowItem::setTracks(QList<RawTrack> childTracks, QList<RawTrack> parentTracks,
                              std::int16_t commitIndex) {
  std::lock_guard lock(m_mutex);
  m_childTracks = std::move(childTracks);
  m_parentTracks = std::move(parentTracks);
  m_commitIndex = commitIndex;
}

void CommitRowItem::clearTrackTargets() {
  std::lock_guard lock(m_mutex);
  m_childTracks = withoutTargets(m_childTracks);
  m_parentTracks = withoutTargets(m_parentTracks);
}

}  // namespace vantry
