#pragma once

#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"

#include <QPointer>
#include <QWidget>

namespace vantry {

// The commit inspector's root view. Its fitting height is the full height
// of the outline, so that a window can be sized to show every row.
class CommitInspectorContentView : public QWidget {
 public:
  explicit CommitInspectorContentView(QWidget* parent = nullptr) : QWidget(parent) {}

  CommitInspectorOutlineView* outlineView() const { return m_outlineView; }
  void setOutlineView(CommitInspectorOutlineView* outlineView) { m_outlineView = outlineView; }

  // The current width and the outline's full height.
  QSize fittingSize() const;

 private:
  QPointer<CommitInspectorOutlineView> m_outlineView;
};

}  // namespace vantry
