/*
 * Keeps the two side choices of a conflicted file consistent and hashes the record over the same
 * fields its equality compares.
 */
#include "app/repository/ConflictedFileSelectionState.h"

namespace vantry {

ConflictedFileSelectionState::ConflictedFileSelectionState(QString path, DeltaType ours, DeltaType theirs,
                                                           bool mergeable, bool mergeToolOpen)
    : relativePath(std::move(path)),
      ourStatus(ours),
      theirStatus(theirs),
      isMergeToolOpen(mergeToolOpen),
      isMergeable(mergeable) {}

// Only choosing a side can clear the other. In an unmergeable file with theirs chosen, true here
// leaves ours alone, while a later false leaves neither.
void ConflictedFileSelectionState::setOursSelected(bool selected) {
  m_isOursSelected = selected;
  if (selected && !isMergeable) m_isTheirsSelected = false;
}

void ConflictedFileSelectionState::setTheirsSelected(bool selected) {
  m_isTheirsSelected = selected;
  if (selected && !isMergeable) m_isOursSelected = false;
}

QString ConflictedFileSelectionState::fileExtension() const {
  const QString name = relativePath.section(QLatin1Char('/'), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The last dot counts, so "a.tar.gz" gives "gz"; at index 0, as in ".gitignore", it gives
  // nothing.
  return dot > 0 ? name.mid(dot + 1) : QString();
}

// A field added to the record must be added here too if it is to affect the hash.
size_t qHash(const ConflictedFileSelectionState& state, size_t seed) {
  return qHashMulti(seed, state.relativePath, state.isOursSelected(), int(state.ourStatus),
                    state.isTheirsSelected(), int(state.theirStatus), state.isResolved,
                    state.isResolvedElsewhere, state.isMergeToolOpen, state.isMergeable, int(state.type));
}

}  // namespace vantry
