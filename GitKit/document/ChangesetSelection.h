#pragma once

#include "GitCore/git/Changeset.h"
#include "Utilities/Concurrency.h"
#include "platform/Published.h"

#include <optional>
#include <vector>

namespace vantry {

// The changesets selected in a history window, in selection order, and its
// first and second sides. Any thread: the selection lock guards the list
// and both sides, so that a reader never sees sides of another list.
class ChangesetSelection {
 public:
  std::vector<Changeset> changesets() const;
  // Stores both sides and publishes the list under the lock; subscribers
  // run on the calling thread with it held.
  void setChangesets(std::vector<Changeset> changesets);
  std::optional<Changeset> first() const;
  std::optional<Changeset> second() const;
  // The current list on subscription, then every later one.
  platform::Publisher<std::vector<Changeset>> publisher() const { return m_changesets.publisher(); }

 private:
  mutable RecursiveLock m_lock;
  platform::Published<std::vector<Changeset>> m_changesets;
  std::optional<Changeset> m_first;
  std::optional<Changeset> m_second;
};

}  // namespace vantry
