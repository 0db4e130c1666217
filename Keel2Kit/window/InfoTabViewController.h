#pragma once

#include <QStackedWidget>

namespace vantry {

class CommitInspectorViewController;
class PlaceholderView;

// The info pane of a repository window, the main split's last item: the
// commit inspector of the window's selected changesets, or the "No
// Changes" placeholder, a folder above the text, which the documents show
// when there is nothing to list. Each time the pane appears it shows the
// inspector with its list of changed files. Main thread only.
class InfoTabViewController : public QStackedWidget {
  Q_OBJECT

 public:
  explicit InfoTabViewController(QWidget* parent = nullptr);

  // Made with the pane and kept for its life; its view is made and placed
  // in the pane the first time the inspector is shown.
  CommitInspectorViewController* commitInspectorViewController() const { return m_inspector; }
  int placeholderIndex() const { return m_placeholderIndex; }
  PlaceholderView* placeholder() const;
  void showPlaceholder();
  void showCommitInspector();

  // What the pane does each time it appears.
  void viewDidAppear();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CommitInspectorViewController* m_inspector;
  int m_inspectorIndex = -1;
  int m_placeholderIndex = 0;
};

}  // namespace vantry
