#pragma once

#include "GitKit/diffview/DragDestinationTabView.h"
// Its drop target accessor needs the whole class.
#include "GitKit/diffview/DropView.h"

#include <QPointer>

namespace vantry {

class MainDropView;

// The tab view of a repository window's main tabs, with the drop target
// that takes a history row dropped on the tabs. Main thread only.
class MainTabView : public DragDestinationTabView {
  Q_OBJECT

 public:
  explicit MainTabView(QWidget* parent = nullptr);

  // None until the tab view made it.
  MainDropView* dropView() const;

 protected:
  DropView* makeDropTarget() override;

 private:
  QPointer<MainDropView> m_dropView;
};

}  // namespace vantry
