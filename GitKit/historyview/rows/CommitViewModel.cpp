/*
 * Stores what a row shows and signals once the new values are in place, so that a listener reading
 * the model back sees them.
 */
#include "GitKit/historyview/rows/CommitViewModel.h"

namespace vantry {

void CommitViewModel::setCommit(std::optional<Commit> commit) {
  setCommit(std::move(commit), m_aheadBehindStatus);
}

void CommitViewModel::setCommit(std::optional<Commit> commit, CommitAheadBehindStatus status) {
  // Compared before the move below. Commits with equal ids count as the same: the new one is
  // stored, but silently.
  const bool same = commit.has_value() == m_commit.has_value() &&
                    (!commit || commit->oid() == m_commit->oid()) && status == m_aheadBehindStatus;
  m_commit = std::move(commit);
  m_aheadBehindStatus = status;
  if (!same) Q_EMIT changed();
}

void CommitViewModel::setAheadBehindStatus(CommitAheadBehindStatus status) {
  if (status == m_aheadBehindStatus) return;
  m_aheadBehindStatus = status;
  Q_EMIT changed();
}

void CommitViewModel::setHighlighted(bool highlighted) {
  if (highlighted == m_highlighted) return;
  m_highlighted = highlighted;
  Q_EMIT changed();
}

}  // namespace vantry
