#pragma once

#include <QWidget>

namespace vantry {

class CommitCellView;

// The view of one commit row of the history list, holding the row's cell.
// The list paints the row's selection; the row view paints nothing itself.
// Clicks its parts do not take pass on to the list's viewport, its parent,
// while tooltips and the signature glyph still see the pointer. Main thread.
class CommitRowView : public QWidget {
 public:
  explicit CommitRowView(QWidget* parent = nullptr);

  CommitCellView* cellView() const { return m_cellView; }

  bool isSelected() const { return m_selected; }
  // Also tells the cell, whose highlight follows.
  void setSelected(bool selected);

 private:
  CommitCellView* m_cellView;
  bool m_selected = false;
};

}  // namespace vantry
