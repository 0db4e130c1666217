#pragma once

#include <QSplitter>

namespace vantry {

class DiffToolViewController;

// The content of the difftool window; the difftool pane is its last item
// and never collapses. Main thread only.
class DiffToolSplitViewController : public QSplitter {
  Q_OBJECT

 public:
  explicit DiffToolSplitViewController(QWidget* parent = nullptr);

  // The first item that is a difftool view controller.
  DiffToolViewController* diffToolViewController() const;
};

}  // namespace vantry
