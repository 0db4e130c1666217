#pragma once

#include "platform/Published.h"

namespace vantry {

// The Workspace row's own state, shared by every view of the row: whether
// it is drawn as the focused selection, and the number its badge shows. The
// commit list header keeps both current. Main thread.
class WorkspaceCellModel {
 public:
  bool isHighlighted() const { return m_isHighlighted.value(); }
  void setHighlighted(bool highlighted) { m_isHighlighted.send(highlighted); }
  int deltaOrConflictCount() const { return m_deltaOrConflictCount.value(); }
  void setDeltaOrConflictCount(int count) { m_deltaOrConflictCount.send(count); }

  // Each hands a new subscriber the current value first.
  platform::Publisher<bool> isHighlightedPublisher() const { return m_isHighlighted.publisher(); }
  platform::Publisher<int> deltaOrConflictCountPublisher() const {
    return m_deltaOrConflictCount.publisher();
  }

 private:
  // Highlighted until the commit list first reports its selection.
  platform::Published<bool> m_isHighlighted{true};
  platform::Published<int> m_deltaOrConflictCount{0};
};

}  // namespace vantry
