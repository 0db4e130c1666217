#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "GitKit/historyview/list/CommitListViewControllerDelegate.h"
#include "platform/Debounce.h"
#include "platform/Subscription.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace vantry {

class CommitListViewController;
class ReferenceControl;

// The list pane of the commit chooser: the reference pop-up above the
// history list. The list keeps one row selected and drags none; the
// pop-up's menu is rebuilt whenever the chooser's search item settles. A
// double-click on a commit compares it with the document's own commit at
// once. Main thread.
class CommitSelectionListViewController : public QWidget, public CommitListViewControllerDelegate {
  Q_OBJECT

 public:
  // How long the search item must rest before the pop-up is rebuilt.
  static constexpr std::chrono::milliseconds kReferenceDebounce{50};

  explicit CommitSelectionListViewController(QWidget* parent = nullptr);
  ~CommitSelectionListViewController() override;

  CommitListViewController* commitListViewController() const { return m_commitListViewController; }
  ReferenceControl* referenceControl() const { return m_referenceControl; }

  // Each time the pane is about to be shown: follows the chooser's search
  // item again.
  void viewWillAppear();

  // Empty while the repository has no head reference (no commit yet).
  bool isEmpty() const override;
  std::optional<QString> emptyMessage() const override;
  // Closes the sheet and compares the document's commit (first) with the
  // double-clicked one; ignored when the document shows no commit, when it
  // is that commit, or when the id names none.
  void doubleClickedCommit(const QString& sha) override;
  // The chooser offers no menu.
  void rightClickedCommits(const QList<QString>&, const QPoint&, QWidget*) override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void viewDidLoad();

  QVBoxLayout* m_stackView;
  ReferenceControl* m_referenceControl;
  CommitListViewController* m_commitListViewController;
  std::shared_ptr<platform::Debounce<std::optional<SelectedSourceItem>>> m_referenceDebounce;
  std::optional<platform::Subscription> m_referenceListener;
};

}  // namespace vantry
