#pragma once

#include <QSplitter>

namespace vantry {

// The split view of a compare view: its handles are the link strips.
class MergeToolSplitView : public QSplitter {
  Q_OBJECT

 public:
  explicit MergeToolSplitView(QWidget* parent = nullptr);

  // Between two panes, pulls a strip that is near the centre onto it.
  void centreTwoPaneHandle(bool force);

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

}  // namespace vantry
