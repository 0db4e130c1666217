#pragma once

#include <QPointer>
#include <QWidget>

namespace vantry {

class DiffTextView;

// The root view of a diff text view controller. The diff text view is its
// own scroll area (its viewport is the clip view, and it shows a horizontal
// scroll bar exactly when lines are not wrapped), so this view only holds it
// pinned to all four edges and tells its controller when it is resized,
// shown, switched between light and dark or given another page colour.
// Main thread.
class DiffView : public QWidget {
  Q_OBJECT

 public:
  explicit DiffView(QWidget* parent = nullptr);

  // Takes `textView` in (the view becomes its parent), filling this view;
  // a text view put in before leaves the layout but stays a child.
  void setTextView(DiffTextView* textView);
  DiffTextView* textView() const { return m_textView; }

 Q_SIGNALS:
  // After every change of the view's size.
  void sizeChanged();
  // Each time the view is shown in its window.
  void appeared();
  // When the view's palette turned from light to dark or back, or the page
  // it gives the text (its base colour) changed.
  void appearanceChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPointer<DiffTextView> m_textView;
  // The palette's darkness and page when last looked at.
  bool m_dark = false;
  QColor m_page;
};

}  // namespace vantry
