#pragma once

#include <QMainWindow>

namespace vantry::app {

class ComparisonSplitView;
class Shelf;

// The window of a comparison: the split view as its content, a toolbar, and
// a title that names the comparison (window menus, the task bar) and never
// the document's file, whose package lives in the caches folder. It opens
// with the keyboard in the left pane.
class ComparisonWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kDefaultSize{1000, 600};
  // Where the sidebar of the last comparison window closed is kept, for the
  // next one (its frame: ComparisonWindowPlacement).
  static inline const QString kSplitViewKey = QStringLiteral("FileDiffSplitViewController");

  // `shelf`: the document's, which outlives the window.
  explicit ComparisonWindow(Shelf& shelf, QWidget* parent = nullptr);

  ComparisonSplitView* splitView() const { return m_splitView; }

  // Offsets this window from the frontmost visible comparison window.
  void cascade();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  ComparisonSplitView* m_splitView;
};

}  // namespace vantry::app
