#pragma once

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

  // The rows users add their views to; each has a leading and a trailing
  // end with a stretch between.
  QHBoxLayout* leftHeading() const { return m_leftHeading; }
  QHBoxLayout* rightHeading() const { return m_rightHeading; }
  QWidget* middleStack() const { return m_middle; }
  QWidget* swapStack() const { return m_swap; }
  QToolButton* swapButton() const { return m_swapButton; }

  // The panes' horizontal extents, in this view's coordinates.
  void alignWithPanes(int leftPaneRight, int rightPaneLeft);
  QRect leftHeadingGeometry() const;
  QRect rightHeadingGeometry() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QWidget* m_left;
  QWidget* m_right;
  QWidget* m_middle;
  QWidget* m_swap;
  QHBoxLayout* m_leftHeading;
  QHBoxLayout* m_rightHeading;
  QToolButton* m_swapButton;
  int m_leftPaneRight = 0;
  int m_rightPaneLeft = 0;
};

}  // namespace vantry
