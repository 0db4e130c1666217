#pragma once

#include <QSplitter>

namespace vantry {

// The split view of a compare view: its handles are the link strips.
class MergeToolSplitView : public QSplitter {
  Q_OBJECT

 public:
  explicit MergeToolSplitView(QWidget* parent = nullptr);

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace vantry
