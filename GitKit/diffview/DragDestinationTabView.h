#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace vantry {

class DropView;

// A tab view whose drop view, of the subclass's making, lies over all of
// it, above whatever pages or other children it shows: every child added
// later, and every page shown, is put beneath the drop view. The drop view is made when the first
// child arrives and kept for the tab view's life. Main thread only.
class DragDestinationTabView : public QStackedWidget {
  Q_OBJECT

 public:
  explicit DragDestinationTabView(QWidget* parent = nullptr);

  // None until the first child was added.
  DropView* dropTarget() const { return m_dropTarget; }

 protected:
  // The drop view to keep on top; made once, as a child of this view or
  // without a parent.
  virtual DropView* makeDropTarget() = 0;
  // Makes the drop view when there is none yet and raises it above `view`
  // unless `view` is the drop view.
  virtual void keepDropTargetOnTop(QWidget* view);

  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<DropView> m_dropTarget;
  bool m_makingDropTarget = false;
};

}  // namespace vantry
