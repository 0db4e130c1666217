#pragma once

#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"

namespace vantry {

// The model of the button in a compare or merge pane's header that names
// the revision the shown file comes from: which side it stands for, and the
// changeset and repository controller it inherits. Writing the side
// announces itself as the inherited properties do. Main thread.
class FileInReferenceButtonModel : public CommitInspectorSummaryViewModel {
  Q_OBJECT

 public:
  // The sides of a two-revision comparison, and of a merge conflict.
  enum class ButtonType { a, b, ours, theirs };

  explicit FileInReferenceButtonModel(ButtonType buttonType, QObject* parent = nullptr);

  ButtonType buttonType() const { return m_buttonType; }
  void setButtonType(ButtonType buttonType);

 Q_SIGNALS:
  void buttonTypeChanged(vantry::FileInReferenceButtonModel::ButtonType buttonType);

 private:
  ButtonType m_buttonType;
};

}  // namespace vantry
