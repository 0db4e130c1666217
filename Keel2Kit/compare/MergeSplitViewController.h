#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/panes/PaneStyle.h"

#include <QObject>

#include <cstdint>
#include <vector>

class QWidget;

namespace vantry {

class MergeToolDividerPathsView;
class MergeToolSplitView;
class MergeToolTextView;
class MergeToolTextViewController;

// The panes of a comparison side by side with the link strip between
// them: left and right, or for a merge left, middle (the merged result) and
// right with a strip on each side of the middle. The selected entry is
// spread to every pane and strip whenever one of them changes it. The
// controller is a child of its split view, and each pane's controller a
// child of the pane's text view: they go with the widgets. Main thread
// only.
class MergeSplitViewController : public QObject {
  Q_OBJECT

 public:
  // The split view is made a child of `parentWidget`.
  explicit MergeSplitViewController(QWidget* parentWidget);

  MergeToolSplitView* splitView() const { return m_splitView; }
  // The merged result's pane (the middle) is none with two panes.
  MergeToolTextViewController* textViewController(MergePane pane) const { return m_panes[pane]; }
  // The strip on a side of the middle pane; with two panes the one strip
  // is the left one and there is none on the right.
  MergeToolDividerPathsView* divider(Side side) const;
  // Left, middle (when there is one) and right, in that order.
  std::vector<MergeToolTextViewController*> textViewControllers() const;

  // Three panes for a merge, two for a comparison. The middle pane is made
  // when first asked for and dropped with its strip when two are asked for.
  void setThreePanes(bool three);

  void setStyle(const PaneStyle& style);

  // After the panes scrolled or laid out anew: the bands are measured again
  // at the next paint.
  void invalidateDividerPaths();

  // Sets the selected entry of both panes and the strip.
  void applySelectedEntry(std::int64_t index);

 Q_SIGNALS:
  void selectedEntryIndexDidChange(std::int64_t index);

 private:
  MergeToolTextViewController* makePane(MergePane pane);
  // Puts the panes' views in their order on screen among the split view's
  // children, the order assistive technology reads them in.
  void orderPanes();
  std::vector<MergeToolDividerPathsView*> dividers() const;

  MergeToolSplitView* m_splitView;
  MergePaneArray<MergeToolTextViewController*> m_panes{};
  PaneStyle m_style;
  bool m_spreading = false;
};

}  // namespace vantry
