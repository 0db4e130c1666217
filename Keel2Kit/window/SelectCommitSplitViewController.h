#pragma once

#include <QSplitter>

#include <memory>

namespace vantry {

class CommitDiffTextViewController;
class CommitInspectorViewController;
class CommitSelectionListViewController;
class DiffTextContainerViewController;

// The content split of the commit chooser: the list pane, the inspector of
// the picked commit with its changed files, and the picked commit's diff.
// Each pane takes the chooser from its window as its changeset context.
// Main thread.
class SelectCommitSplitViewController : public QSplitter {
  Q_OBJECT

 public:
  explicit SelectCommitSplitViewController(QWidget* parent = nullptr);
  ~SelectCommitSplitViewController() override;

  CommitSelectionListViewController* commitSelectionListViewController() const { return m_list; }
  CommitInspectorViewController* commitInspectorViewController() const { return m_inspector; }
  DiffTextContainerViewController* diffTextContainerViewController() const { return m_container.get(); }
  const std::shared_ptr<CommitDiffTextViewController>& commitDiffTextViewController() const {
    return m_commitDiff;
  }

 protected:
  // The container's banner follows the chooser from each appearance on.
  void showEvent(QShowEvent* event) override;

 private:
  void viewDidLoad();

  CommitSelectionListViewController* m_list;
  CommitInspectorViewController* m_inspector;
  std::shared_ptr<DiffTextContainerViewController> m_container;
  std::shared_ptr<CommitDiffTextViewController> m_commitDiff;
};

}  // namespace vantry
