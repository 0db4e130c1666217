#pragma once

#include <memory>
#include <mutex>

namespace vantry {

class MergeToolStatusWatcher;

// Keeps the merge session's watcher alive while the tool waits.
class MergeToolState {
 public:
  static MergeToolState& shared();

  // Stores `watcher`, releasing the one stored before.
  void setWatcher(std::shared_ptr<MergeToolStatusWatcher> watcher);
  std::shared_ptr<MergeToolStatusWatcher> watcher() const;

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<MergeToolStatusWatcher> m_mergeToolStatusWatcher;
};

}  // namespace vantry
