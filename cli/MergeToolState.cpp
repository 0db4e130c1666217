/*
 * Holds one watcher for the whole process behind a mutex, so that it can be replaced and read from
 * different threads.
 */
#include "cli/MergeToolState.h"

#include "handoff/MergeToolStatusWatcher.h"

namespace vantry {

MergeToolState& MergeToolState::shared() {
  static MergeToolState state;
  return state;
}

void MergeToolState::setWatcher(std::shared_ptr<MergeToolStatusWatcher> watcher) {
  // Declared before the lock and so destroyed after it: if this was the last reference, the old
  // watcher's destructor runs with the mutex already released.
  std::shared_ptr<MergeToolStatusWatcher> previous;
  std::lock_guard lock(m_mutex);
  previous = std::exchange(m_mergeToolStatusWatcher, std::move(watcher));
}

std::shared_ptr<MergeToolStatusWatcher> MergeToolState::watcher() const {
  std::lock_guard lock(m_mutex);
  return m_mergeToolStatusWatcher;
}

}  // namespace vantry
