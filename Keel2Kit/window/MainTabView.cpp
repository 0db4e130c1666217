/*
 * Builds a MainDropView as the tabs' drop target and keeps a QPointer to it, which turns null once
 * the view is destroyed.
 */
#include "Keel2Kit/window/MainTabView.h"

#include "Keel2Kit/window/MainDropView.h"

namespace vantry {

MainTabView::MainTabView(QWidget* parent) : DragDestinationTabView(parent) {}

MainDropView* MainTabView::dropView() const { return m_dropView; }

DropView* MainTabView::makeDropTarget() {
  auto* view = new MainDropView(this);
  view->setMainTabView(this);
  m_dropView = view;
  return view;
}

}  // namespace vantry
