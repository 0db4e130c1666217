#pragma once

#include "GitKit/historyview/inspector/CommitInspectorCell.h"

namespace vantry {

// The subject line of the row's commit; empty for anything else.
class CommitInspectorSubjectCell : public CommitInspectorCell {
 public:
  explicit CommitInspectorSubjectCell(QWidget* parent = nullptr);
  void updateCell() override;
};

}  // namespace vantry
