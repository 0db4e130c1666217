#pragma once

#include "platform/Published.h"

namespace vantry {

// Whether the file history's Workspace row is the focused selection of the
// key window, shared by every view of the row; the commit list header keeps
// it current. Main thread.
class LocalChangesCellModel {
 public:
  bool isHighlighted() const { return m_isHighlighted.value(); }
  // Every write is published, also one that keeps the value.
  void setHighlighted(bool highlighted) { m_isHighlighted.send(highlighted); }
  // The current value first, then every write.
  platform::Publisher<bool> isHighlightedPublisher() const { return m_isHighlighted.publisher(); }

 private:
  // Highlighted until the list first reports its selection.
  platform::Published<bool> m_isHighlighted{true};
};

}  // namespace vantry
