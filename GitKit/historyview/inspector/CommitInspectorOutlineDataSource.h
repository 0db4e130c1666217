#pragma once

#include "GitKit/historyview/inspector/CommitInspectorOutlineItem.h"

#include <QString>

#include <optional>

class QPainter;
class QStyleOptionViewItem;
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
  // A row the data source draws itself has no cell (viewForItem gives
  // none for it), which keeps an outline of thousands of rows quick to lay
  // out: its height, none for the other rows.
  virtual std::optional<int> heightOfDrawnItem(const CommitInspectorOutlineItem& item) = 0;
  // Draws such a row in `option.rect`, over the row's highlight.
  virtual void drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                        const QStyleOptionViewItem& option) = 0;
  // The text such a row shows, for assistive technology.
  virtual QString textOfDrawnItem(const CommitInspectorOutlineItem& item) = 0;
  // Group rows show no disclosure triangle.
  virtual bool isGroupItem(const CommitInspectorOutlineItem& item) = 0;
  virtual bool shouldSelectItem(const CommitInspectorOutlineItem& item) = 0;
  // Told whenever the outline's selection changed, with the selected rows.
  virtual void selectionDidChange(const std::vector<CommitInspectorOutlineItem>& selected) = 0;
};

}  // namespace vantry
