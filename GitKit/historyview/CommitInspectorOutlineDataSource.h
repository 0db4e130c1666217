#pragma once

#include "GitKit/historyview/CommitInspectorOutlineItem.h"

class QWidget;

namespace vantry {

// What the commit inspector's outline asks of the controller behind it,
// for the root (an empty item) and every row. Main thread.
class CommitInspectorOutlineDataSource {
 public:
  virtual ~CommitInspectorOutlineDataSource() = default;

  virtual int numberOfChildren(const CommitInspectorOutlineItem& item) = 0;
  virtual CommitInspectorOutlineItem child(int index, const CommitInspectorOutlineItem& item) = 0;
  virtual bool isItemExpandable(const CommitInspectorOutlineItem& item) = 0;
  // The cell of a row, parented to `parent`; the outline owns it after.
  virtual QWidget* viewForItem(const CommitInspectorOutlineItem& item, QWidget* parent) = 0;
  // Group rows show no disclosure triangle.
  virtual bool isGroupItem(const CommitInspectorOutlineItem& item) = 0;
  virtual bool shouldSelectItem(const CommitInspectorOutlineItem& item) = 0;
  // Told whenever the outline's selection changed, with the selected rows.
  virtual void selectionDidChange(const std::vector<CommitInspectorOutlineItem>& selected) = 0;
};

}  // namespace vantry
