#pragma once

#include "Keel2Kit/panes/PaneStyle.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace vantry {

class MergeToolDividerPathsView;
class MergeToolSplitView;
class MergeToolTextView;
class MergeToolTextViewController;

// The two panes of a comparison side by side with the link strip between
// them, and the selected entry spread to both panes and the strip whenever
// one of them changes it. Main thread only.
class MergeSplitViewController : public QObject {
  Q_OBJECT

 public:
  explicit MergeSplitViewController(QObject* parent = nullptr);
  ~MergeSplitViewController() override;

  MergeToolSplitView* splitView() const { return m_splitView; }
  MergeToolTextViewController* leftTextViewController() const { return m_left.get(); }
  MergeToolTextViewController* rightTextViewController() const { return m_right.get(); }
  MergeToolDividerPathsView* leftDivider() const;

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
  bool m_spreading = false;
};

}  // namespace vantry
