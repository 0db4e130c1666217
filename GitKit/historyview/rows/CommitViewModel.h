#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/history/CommitAheadBehindStatus.h"

#include <QObject>

#include <optional>

namespace vantry {

// What one history row shows, shared by the row's cell and its content:
// the commit (absent while the row is not loaded), its ahead/behind mark
// and whether the row draws its selection highlight. Main thread.
class CommitViewModel : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const std::optional<Commit>& commit() const { return m_commit; }
  void setCommit(std::optional<Commit> commit);
  CommitAheadBehindStatus aheadBehindStatus() const { return m_aheadBehindStatus; }
  void setAheadBehindStatus(CommitAheadBehindStatus status);
  // Both at once, as a reused row takes another commit: one change.
  void setCommit(std::optional<Commit> commit, CommitAheadBehindStatus status);
  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted);

 Q_SIGNALS:
  // After any of the three changed; repeated equal values send nothing.
  void changed();

 private:
  std::optional<Commit> m_commit;
  CommitAheadBehindStatus m_aheadBehindStatus = CommitAheadBehindStatus::neither;
  bool m_highlighted = false;
};

}  // namespace vantry
