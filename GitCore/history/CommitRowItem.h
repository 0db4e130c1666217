#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/OID.h"
#include "GitCore/history/CommitAheadBehindStatus.h"
#include "GitCore/history/RawTrack.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vantry {

class CommitSignatureResolver;
class Repository;

// One row of the history list: its commit (absent in a placeholder row),
// its ahead/behind mark and its piece of the commit graph. The history view
// reads rows on the main thread while the row sequence builds later ones,
// so the track lists are swapped whole under the row's mutex.
class CommitRowItem {
 public:
  // With a resolver, the row's signature status is asked for once on the
  // main thread, so that the resolver can warm its cache.
  CommitRowItem(std::optional<Commit> commit, const std::shared_ptr<CommitSignatureResolver>& resolver,
                CommitAheadBehindStatus aheadBehindStatus);
  // A row of a commit known by its id alone (the walk read its parents from
  // the commit-graph): the commit is read from `repository` when first
  // asked for, without the repository lock, as the walk reads commits.
  CommitRowItem(const OID& oid, std::shared_ptr<Repository> repository,
                const std::shared_ptr<CommitSignatureResolver>& resolver,
                CommitAheadBehindStatus aheadBehindStatus);
  CommitRowItem(const CommitRowItem&) = delete;
  CommitRowItem& operator=(const CommitRowItem&) = delete;

  // None for a placeholder row, and for a commit that can no longer be read.
  const std::optional<Commit>& commit() const;
  // Whether the row stands for a commit, without reading it.
  bool hasCommit() const { return m_commit.has_value() || m_unreadFrom != nullptr; }
  std::shared_ptr<Repository> repository() const;
  CommitAheadBehindStatus aheadBehindStatus() const { return m_aheadBehindStatus; }
  // The commit's id, or the all-zero id for a placeholder row.
  OID oid() const;
  QString sha() const { return oid().rawValue(); }

  QList<RawTrack> childTracks() const;
  QList<RawTrack> parentTracks() const;
  // Lane of the commit's dot; -1 while it has none.
  std::int16_t commitIndex() const;

  // Written only by the row sequence while it builds the row.
  void setTracks(QList<RawTrack> childTracks, QList<RawTrack> parentTracks, std::int16_t commitIndex);
  // Drops every track's target and non-final-merge flag, keeping order,
  // lanes and colours.
  void clearTrackTargets();

 private:
  const CommitAheadBehindStatus m_aheadBehindStatus;
  mutable std::optional<Commit> m_commit;
  const OID m_oid;
  const std::shared_ptr<Repository> m_unreadFrom;
  mutable std::once_flag m_read;
  mutable std::mutex m_mutex;
  QList<RawTrack> m_childTracks;
  QList<RawTrack> m_parentTracks;
  std::int16_t m_commitIndex = -1;
};

}  // namespace vantry
