/*
 * Drops the ours/theirs picks of files that leave the conflict list. The subscription made in
 * make() hands each changed conflict state to conflictStateDidChange(), which removes picks
 * through the same m_selections that the setters change.
 */
#include "GitKit/document/OursTheirsSelections.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/PublisherOperators.h"

namespace vantry {

std::shared_ptr<OursTheirsSelections> OursTheirsSelections::make(
    const std::shared_ptr<ConflictStatus>& conflictStatus) {
  std::shared_ptr<OursTheirsSelections> selections(new OursTheirsSelections());
  // Weak, because the object owns this subscription: a strong capture would keep it alive through
  // its own member.
  const std::weak_ptr<OursTheirsSelections> weak = selections;
  selections->m_updater = publishers::removeDuplicates(conflictStatus->statePublisher())
                              .subscribe([weak](const ConflictStatusState& state) {
                                if (const auto self = weak.lock()) self->conflictStateDidChange(state);
                              });
  return selections;
}

OursTheirsSelection OursTheirsSelections::selection(const QString& path) const {
  return selections().value(path);
}

void OursTheirsSelections::setSelection(OursTheirsSelection selection, const QString& path) {
  m_selections.modify([&](Selections& all) { all.insert(path, selection); });
}

void OursTheirsSelections::conflictStateDidChange(const ConflictStatusState& state) {
  // Picks of files that are still in conflict stay; a resolved file's pick
  // has nothing left to show.
  const QStringList paths = selections().keys();
  for (const QString& path : paths) {
    // `paths` is a copy of the keys, so removing entries does not disturb the loop.
    if (!state.conflictedPaths.contains(path))
      m_selections.modify([&](Selections& all) { all.remove(path); });
  }
}

}  // namespace vantry
