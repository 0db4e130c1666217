#pragma once

#include "GitKit/historyview/inspector/CommitInspectorCell.h"

namespace vantry {

// The body of the row's commit message, trimmed; empty without one.
class CommitInspectorMessageBodyCell : public CommitInspectorCell {
 public:
  explicit CommitInspectorMessageBodyCell(QWidget* parent = nullptr);
  void updateCell() override;
};

}  // namespace vantry
