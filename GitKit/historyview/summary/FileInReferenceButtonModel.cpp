/*
 * Keeps the button's side and brackets each write with two signals, objectWillChange before and
 * buttonTypeChanged after, even when the side stays the same.
 */
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"

namespace vantry {

FileInReferenceButtonModel::FileInReferenceButtonModel(ButtonType buttonType, QObject* parent)
    : CommitInspectorSummaryViewModel(parent), m_buttonType(buttonType) {}

void FileInReferenceButtonModel::setButtonType(ButtonType buttonType) {
  Q_EMIT objectWillChange();
  m_buttonType = buttonType;
  Q_EMIT buttonTypeChanged(m_buttonType);
}

}  // namespace vantry
