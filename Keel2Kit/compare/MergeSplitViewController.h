#pragma once

#include "Keel2Kit/panes/PaneStyle.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace vantry {

class MergeToolDividerPathsView;
class MergeToolSplitView;
class MergeToolTextView;
class MergeToolTextViewController;

// The panes of a comparison side by side with the link strip between
// them: left and right, or for a merge left, middle (the merged result) and
// right with a strip on each side of the middle. The selected entry is
// spread to every pane and strip whenever one of them changes it. Main
// thread only.
class MergeSplitViewController : public QObject {
  Q_OBJECT

 public:
  explicit MergeSplitViewController(QObject* parent = nullptr);
  ~MergeSplitViewController() override;

  MergeToolSplitView* splitView() const { return m_splitView; }
  MergeToolTextViewController* leftTextViewController() const { return m_left.get(); }
  MergeToolTextViewController* rightTextViewController() const { return m_right.get(); }
  // The merged result's pane and the strip right of it; none with two panes.
  MergeToolTextViewController* middleTextViewController() const { return m_middle.get(); }
  MergeToolDividerPathsView* leftDivider() const;
  MergeToolDividerPathsView* rightDivider() const;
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
  MergeToolSplitView* m_splitView;
  std::unique_ptr<MergeToolTextViewController> m_left;
  std::unique_ptr<MergeToolTextViewController> m_right;
  std::unique_ptr<MergeToolTextViewController> m_middle;
  PaneStyle m_style;
  bool m_spreading = false;
};

}  // namespace vantry
