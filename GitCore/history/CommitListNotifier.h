#pragma once

namespace vantry {

class LibGitError;

// Receives a commit list's announcements for the history view; called on
// the main thread. Lists hold it weakly.
class CommitListNotifier {
 public:
  virtual ~CommitListNotifier() = default;
  virtual void postCommitListDidChange(bool shouldScrollToTop) = 0;
  virtual void postSearchProgressDidChange() = 0;
  // The history a load of the list shows is not all there is: a starting
  // point, the walk or a commit could not be read (the first such error of
  // the load). A notifier that tells nobody ignores it.
  virtual void historyCouldNotBeRead(const LibGitError& /*error*/) {}
};

}  // namespace vantry
