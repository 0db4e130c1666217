/*
 * Derives both sides from the list at the moment it is set, so the getters only copy stored values
 * out.
 */
#include "GitKit/document/ChangesetSelection.h"

namespace vantry {

std::vector<Changeset> ChangesetSelection::changesets() const {
  return m_lock.perform([&] { return m_changesets.value(); });
}

void ChangesetSelection::setChangesets(std::vector<Changeset> changesets) {
  m_lock.perform([&] {
    // A list of one gives a first side and no second. Both are copied before the list is moved
    // away below.
    m_first = changesets.empty() ? std::nullopt : std::optional(changesets[0]);
    m_second = changesets.size() < 2 ? std::nullopt : std::optional(changesets[1]);
    m_changesets.send(std::move(changesets));
  });
}

std::optional<Changeset> ChangesetSelection::first() const {
  return m_lock.perform([&] { return m_first; });
}

std::optional<Changeset> ChangesetSelection::second() const {
  return m_lock.perform([&] { return m_second; });
}

}  // namespace vantry
