/*
 * Keeps one history row, whose commit is either handed over at construction or read from the
 * repository on the first call of commit(). The id, the ahead/behind mark and the repository to
 * read from stay fixed after construction, so they are read without a lock. A once-flag guards the
 * late read, and the mutex guards the tracks and the lane.
 */
#include "GitCore/history/CommitRowItem.h"

#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

// Lanes and colour carry over, the rest is blanked: {2, 1, 3, true, target} becomes {2, 1, 3,
// false, {}}.
QList<RawTrack> withoutTargets(const QList<RawTrack>& tracks) {
  QList<RawTrack> cleared;
  cleared.reserve(tracks.size());
  for (const RawTrack& track : tracks)
    cleared.append(RawTrack{track.from, track.to, track.colourIndex, false, {}});
  return cleared;
}

void askForSignature(const std::shared_ptr<CommitSignatureResolver>& resolver, const OID& oid) {
  if (!resolver) return;
  // The resolver is a main-thread object; the answer is not needed here.
  platform::DispatchQueue::main().async([resolver, oid] { (void)resolver->cachedStatus(oid); });
}

}  // namespace

// The id is taken from the member m_commit, because the parameter has been moved from by then;
// m_commit must stay declared before m_oid.
CommitRowItem::CommitRowItem(std::optional<Commit> commit,
                             const std::shared_ptr<CommitSignatureResolver>& resolver,
                             CommitAheadBehindStatus aheadBehindStatus)
    : m_aheadBehindStatus(aheadBehindStatus),
      m_commit(std::move(commit)),
      m_oid(m_commit ? m_commit->oid() : OID::zero()) {
  askForSignature(resolver, m_oid);
}

CommitRowItem::CommitRowItem(const OID& oid, std::shared_ptr<Repository> repository,
                             const std::shared_ptr<CommitSignatureResolver>& resolver,
                             CommitAheadBehindStatus aheadBehindStatus)
    : m_aheadBehindStatus(aheadBehindStatus), m_oid(oid), m_unreadFrom(std::move(repository)) {
  askForSignature(resolver, m_oid);
}

const std::optional<Commit>& CommitRowItem::commit() const {
  if (m_unreadFrom) {
    // Callers arriving during the first read wait for it. The error is caught inside, since an
    // exception leaving call_once would leave the flag unset and the next call would read again.
    std::call_once(m_read, [this] {
      try {
        m_commit = m_unreadFrom->lookupCommit(m_oid);
      } catch (const LibGitError&) {
        m_commit.reset();
      }
    });
  }
  return m_commit;
}

std::shared_ptr<Repository> CommitRowItem::repository() const {
  if (m_unreadFrom) return m_unreadFrom;
  return m_commit ? m_commit->repository() : nullptr;
}

OID CommitRowItem::oid() const { return m_oid; }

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

// Call it only once the following row is built, which matches its lanes by the targets dropped
// here.
void CommitRowItem::clearTrackTargets() {
  std::lock_guard lock(m_mutex);
  m_childTracks = withoutTargets(m_childTracks);
  m_parentTracks = withoutTargets(m_parentTracks);
}

}  // namespace vantry
