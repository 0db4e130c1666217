#pragma once

#include "Keel2Core/compare/Panes.h"

#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace vantry {

// The strip above the panes: a heading above each pane that its users fill
// with their own views (reference buttons, labels), a middle stack for a
// merge and the swap button. The headings follow the pane edges: the left
// one ends where the left pane ends, the right one starts where the right
// pane starts. Main thread only.
class Keel2HeaderViewController : public QWidget {
  Q_OBJECT

 public:
  explicit Keel2HeaderViewController(QWidget* parent = nullptr);

  // The row users add their views to above a side's pane; it has a leading
  // and a trailing end with a stretch between.
  QHBoxLayout* heading(Side side) const { return m_headings[side]; }
  QWidget* middleStack() const { return m_hosts[MergePane::middle]; }
  QWidget* swapStack() const { return m_swap; }
  QToolButton* swapButton() const { return m_swapButton; }

  // The panes' inner edges in this view's x coordinates: where the left
  // pane ends and where the right pane starts.
  void alignWithPanes(const SideArray<int>& innerEdges);
  QRect headingGeometry(Side side) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  // The hosts of the two headings and of the middle stack.
  MergePaneArray<QWidget*> m_hosts{};
  QWidget* m_swap;
  SideArray<QHBoxLayout*> m_headings{};
  QToolButton* m_swapButton;
  SideArray<int> m_innerEdges{};
};

}  // namespace vantry
