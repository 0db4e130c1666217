#pragma once

#include "GitKit/historyview/list/CommitListDragSession.h"

#include <optional>

namespace vantry {

// Keeps the drag of history rows in progress (the repository window), so
// that a drop target finds the list and the rows involved.
class CommitListDragSessionTracker {
 public:
  virtual ~CommitListDragSessionTracker() = default;

  virtual const std::optional<CommitListDragSession>& commitListDragSession() const = 0;
  // Replaces the session held before; none when the drag ended.
  virtual void setCommitListDragSession(std::optional<CommitListDragSession> session) = 0;
};

}  // namespace vantry
