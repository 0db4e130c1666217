#pragma once

namespace vantry {

// Receives a commit list's announcements for the history view; called on
// the main thread. Lists hold it weakly.
class CommitListNotifier {
 public:
  virtual ~CommitListNotifier() = default;
  virtual void postCommitListDidChange(bool shouldScrollToTop) = 0;
  virtual void postSearchProgressDidChange() = 0;
};

}  // namespace vantry
