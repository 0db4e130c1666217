#pragma once

#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"
#include "GitKit/historyview/inspector/CommitInspectorCell.h"

namespace vantry {

class CommitInspectorSummaryView;

// The summary card of the row's changeset. The card is installed once,
// when the window's repository controller has its references and conflict
// trackers; later updates only rewrite the model.
class CommitInspectorCardCell : public CommitInspectorCell {
 public:
  explicit CommitInspectorCardCell(QWidget* parent = nullptr);

  CommitInspectorSummaryViewModel* model() const { return m_model; }
  // Null until installed.
  CommitInspectorSummaryView* summaryView() const { return m_summaryView; }
  // `a` or `b` for the first or second of two compared changesets, else
  // `normal`.
  CommitInspectorSummaryViewModel::RefType refType() const;

  void updateCell() override;

 protected:
  void didMoveToWindow() override;

 private:
  CommitInspectorSummaryViewModel* m_model;
  CommitInspectorSummaryView* m_summaryView = nullptr;
};

}  // namespace vantry
