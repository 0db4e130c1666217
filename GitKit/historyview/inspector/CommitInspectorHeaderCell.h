#pragma once

#include "GitKit/historyview/inspector/CommitInspectorCell.h"

namespace vantry {

// A section header: a list symbol and a title.
class CommitInspectorHeaderCell : public CommitInspectorCell {
 public:
  CommitInspectorHeaderCell(const QString& title, QWidget* parent = nullptr);
};

}  // namespace vantry
