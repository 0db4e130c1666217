#pragma once

#include <QPointer>
#include <QScrollArea>

class QLabel;

namespace vantry {

class CommitInspectorSummaryView;
class CommitInspectorSummaryViewModel;

// A commit in full, scrolling: its summary card, how one file changed in
// it, and its message as subject and body. It follows its model. Main
// thread.
class CommitFullView : public QScrollArea {
 public:
  explicit CommitFullView(CommitInspectorSummaryViewModel* model, QWidget* parent = nullptr);

  CommitInspectorSummaryView* summaryView() const { return m_summaryView; }
  QLabel* changeLabel() const { return m_changeLabel; }
  QLabel* subjectLabel() const { return m_subjectLabel; }
  // Hidden when there is no body to show.
  QLabel* bodyLabel() const { return m_bodyLabel; }

  void reload();

 private:
  QPointer<CommitInspectorSummaryViewModel> m_model;
  CommitInspectorSummaryView* m_summaryView;
  QLabel* m_changeLabel;
  QLabel* m_subjectLabel;
  QLabel* m_bodyLabel;
};

}  // namespace vantry
