/*
 * Each setter announces the change, stores the value and then emits it from the member, so a
 * directly connected slot reads the old value on the first signal and the new one on the second.
 */
#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"

namespace vantry {

CommitInspectorSummaryViewModel::CommitInspectorSummaryViewModel(QObject* parent) : QObject(parent) {}

void CommitInspectorSummaryViewModel::setChangeset(std::optional<Changeset> changeset) {
  Q_EMIT objectWillChange();
  m_changeset = std::move(changeset);
  Q_EMIT changesetChanged(m_changeset);
}

void CommitInspectorSummaryViewModel::setRefType(RefType refType) {
  Q_EMIT objectWillChange();
  m_refType = refType;
  Q_EMIT refTypeChanged(m_refType);
}

void CommitInspectorSummaryViewModel::setDeltaType(std::optional<DeltaType> deltaType) {
  Q_EMIT objectWillChange();
  m_deltaType = deltaType;
  Q_EMIT deltaTypeChanged(m_deltaType);
}

std::optional<Commit> CommitInspectorSummaryViewModel::commit() const {
  // Other kinds of changeset give none, without being asked for their commit.
  return m_changeset && m_changeset->isCommitOrStash() ? m_changeset->commit() : std::nullopt;
}

}  // namespace vantry
